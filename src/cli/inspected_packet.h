// Where the command-line inspector reads a packet: a packet file, or an entry
// of a node's archive (ARCHIVE:ENTRY) read into memory, so that nothing is
// unpacked into a folder and no archive is changed.
#pragma once

#include <cstdint>
#include <new>
#include <string>

#include "archive/archive_member.h"
#include "packet/failure.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "search/packet_search.h"

namespace cli {

using PacketSource = search::PacketSource;

// The packet an argument names: the file of that name when there is one;
// otherwise, split at its last colon, an archive and one of its entries
// (named without regard to case) when the archive is there. A name that two
// entries share is refused: `problem` says so, and the source is empty.
PacketSource packet_source(const std::string& argument, std::string& problem);

// Opens and scans the packet, reporting each record to `observer` when one
// is given; an empty text when that worked, else what went wrong. A zip
// archive given as a packet is thrown as packet::Failure (not_a_packet),
// as what the scan cannot go on from is, before a record is read. A packet
// with no whole record is "No messages in packet ...", unless it is empty (no
// byte at all, as a save leaves a packet without messages) and
// `empty_is_fine`.
// An entry of an archive is read through `archive` when one is given, which
// keeps the archive read between the entries of one archive; else through a
// reader of its own.
std::string open_and_scan(packet::OpenPacket& packet, const PacketSource& source, packet::RecordObserver* observer,
                          bool empty_is_fine = false, archive::ArchiveReader* archive = nullptr);
// The same, taking what the file holds whatever it is: a file of 1 to 61
// bytes is no failure here but a damaged packet (its damage says so).
std::string open_and_scan_whatever(packet::OpenPacket& packet, const PacketSource& source,
                                   packet::RecordObserver* observer, archive::ArchiveReader* archive = nullptr);

// "SHOWN has no message NUMBER (it holds COUNT)": a message number past the
// packet's end.
std::string no_such_message_text(const std::string& shown, std::uint32_t number, std::uint32_t count);

// The line for what the packet store could not go on from while reading the
// packet `shown`: a read error's or a refused archive's own message (it names
// the packet and the reason), anything else as "Can't read SHOWN (REASON)"; running out of memory
// as "Can't read SHOWN (Out of memory)".
std::string unreadable_text(const std::string& shown, const packet::Failure& failure);
std::string unreadable_text(const std::string& shown, const std::bad_alloc&);

}  // namespace cli
