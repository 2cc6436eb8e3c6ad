// make_demo_tree: builds a demo host tree for NETLOUPE.
//
//   make_demo_tree [--force] [--now SECONDS] DIR
//
// DIR/C stands for drive C: (run the program with NETLOUPE_DRIVE_C=DIR/C and
// VBBS=C:\VBBS). It holds a VBBS installation in C:\VBBS with its path file,
// NETLOUPE.CFG and three mail networks, each with its node status file and
// the packets waiting for its nodes, loose and in zip archives; and a work
// directory C:\WORK with one demo packet, C:\WORK\DEMO.PKT, for file mode.
//
// Everything is made here from code. The output depends only on --now
// (default: the current time), from which message ages and file times are
// counted, and on the local time zone.

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/config.h"
#include "packet/little_endian.h"
#include "packet/message_record.h"
#include "platform/files/files.h"
#include "platform/terminal/cp437.h"

namespace fs = std::filesystem;

namespace {

// Times in this program are counted in seconds, as in the Unix clock, so a span made from these
// units can be subtracted directly from now.
constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 60 * kMinute;
constexpr std::int64_t kDay = 24 * kHour;

// Gives a span, not a point in time; the code that uses it subtracts it from a clock value.
// ago(35, 2) is 35 * 86400 + 2 * 3600 = 3031200 seconds, and ago(0, 0, 40) is 2400.
constexpr std::int64_t ago(int days, int hours = 0, int minutes = 0) {
    return days * kDay + hours * kHour + minutes * kMinute;
}

// Ends the build from any depth: main catches the exception, prints its text and returns 1. Being
// noreturn, it can stand as a guard in front of code that relies on the checked condition.
[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// ---------------------------------------------------------------------------
// Text

// Message texts are written here in UTF-8 with the code page 437 glyphs they
// are to show, and each glyph becomes its CP437 byte. A heart is the colour
// code lead-in (byte 3, which shows as a heart: the host's "heart codes"); a
// line end becomes CR LF; other ASCII bytes, ESC among them, stay as they are.
std::string cp437(std::string_view utf8) {
    std::string out;
    // The index moves on inside the loop by the length of the character just decoded, so each turn
    // starts on a lead byte.
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        // The high bits of the lead byte give the sequence length: the line glyph ─ is E2 94 80,
        // and E2 & F0 is E0, so three bytes. A stray continuation byte or a four-byte lead gives 0
        // and is refused on the next line.
        std::size_t length = lead < 0x80 ? 1 : (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : 0;
        // The second test refuses a sequence cut off by the end of the text, which the loop below
        // would otherwise read past.
        if (length == 0 || i + length > utf8.size()) fail("bad UTF-8 in a demo text");
        // Keeps the payload bits of the lead byte; each continuation byte then adds six more. For
        // ü, bytes C3 BC, C3 & 1F is 3, and (3 << 6) | 3C is FC, the code point U+00FC.
        char32_t c = length == 1 ? lead : length == 2 ? (lead & 0x1F) : (lead & 0x0F);
        for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        if (c == U'\n') {
            // One byte in, two bytes out. A text can therefore grow here, while a box glyph
            // shrinks from three bytes to one, so lengths mean something for a record only after
            // this conversion.
            out += "\r\n";
        } else if (c == U'♥') {
            out += '\x03';
        } else {
            // Held in an int so that a negative answer, meaning there is no such glyph, stays
            // distinct from the byte values 128 to 255.
            const int byte = platform::unicode_to_cp437(c);
            if (byte < 0) fail("a demo text has a character without a code page 437 glyph");
            out += static_cast<char>(byte);
        }
    }
    return out;
}

// An ANSI control sequence: ESC [ and the given parameters and final letter.
std::string csi(std::string_view sequence) { return "\x1b[" + std::string(sequence); }

// Takes a piece rather than a single char because the box and shade glyphs are several bytes long
// in UTF-8. A count of zero or less gives an empty string.
std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Counts bytes, not glyphs, so columns line up only for ASCII text. Text already at or over the
// width comes back unchanged and is never cut, which is why put_text checks the length first.
std::string padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

// Date and time as the host writes them into a message's date text.
std::string date_text(std::int64_t when) {
    const std::time_t t = static_cast<std::time_t>(when);
    std::tm local{};
    localtime_r(&t, &local);
    char text[41];
    // The program leaves the C locale in place, so the names are the three-letter English ones and
    // the result is 25 characters long, well inside the buffer with its terminator.
    std::strftime(text, sizeof text, "%a %b %d %Y  %I:%M %p", &local);
    return text;
}

// ---------------------------------------------------------------------------
// Fields of the host's binary files

void put_u16(std::string& bytes, std::size_t offset, std::uint16_t value) {
    // Writes over bytes that are already there. The caller must have sized the string to at least
    // offset + 2, since nothing is grown or checked here.
    packet::put_u16(reinterpret_cast<std::uint8_t*>(bytes.data() + offset), value);
}

// Unsigned because node numbers use the full 32 bits: 4000100200 in networks() is beyond the
// signed range. As with put_u16, the string must already reach past the field.
void put_u32(std::string& bytes, std::size_t offset, std::uint32_t value) {
    packet::put_u32(reinterpret_cast<std::uint8_t*>(bytes.data() + offset), value);
}

// A fixed-width text field, blank-padded.
void put_text(std::string& bytes, std::size_t offset, std::size_t width, std::string_view text) {
    // Without this check a long text would make the replace below lengthen the record, and every
    // field after it would move to a wrong offset.
    if (text.size() > width) fail("field too long: " + std::string(text));
    // The padded text is exactly as wide as the bytes it replaces, so the record keeps its length.
    bytes.replace(offset, width, padded(std::string(text), width));
}

// ---------------------------------------------------------------------------
// The tree on disk

// The files of the tree under its root. No path of the tree may pass through
// a symbolic link, so a link left in a reused directory never makes the
// builder write outside it.
class Tree {
public:
    // Made absolute so that the paths main prints work from any current directory. The normalising
    // is done on the text of the path alone and follows no links. The root is the caller's own
    // choice: link checks start with the first part below it.
    explicit Tree(const fs::path& root) : root_(fs::absolute(root).lexically_normal()) {}

    const fs::path& root() const { return root_; }

    // A directory of the tree, created with its parents as needed.
    fs::path dir(const fs::path& relative) const {
        // Joining an absolute part with /= discards everything before it, so an absolute path
        // would leave the root at the first step of the loop.
        if (relative.is_absolute()) fail(relative.string() + " is not a path in the tree");
        fs::path path = root_;
        for (const fs::path& part : relative) {
            path /= part;
            // Tested before exists() and is_directory(), because both of those follow links: a
            // link to a directory would pass as a directory, and a dangling one would look like a
            // free name.
            if (fs::is_symlink(path)) fail(path.string() + " is a symbolic link");
            // Directories are made one level at a time, so each level has been checked before
            // anything is created beneath it. One that already exists is reused with its contents,
            // which is what --force needs.
            if (!fs::exists(path)) fs::create_directory(path);
            else if (!fs::is_directory(path)) fail(path.string() + " is in the way");
        }
        return path;
    }

    // The path of a file of the tree, its directory created.
    fs::path file(const fs::path& relative) const {
        // Creates the parent directories first, applying the checks of dir() to each of them, so
        // the caller can open the returned path for writing at once.
        const fs::path path = dir(relative.parent_path()) / relative.filename();
        // A missing file and an existing regular file both pass, and the writers then replace the
        // old contents. A link is refused even if it points to a regular file, since writing would
        // go through it to its target.
        if (fs::is_symlink(path) || (fs::exists(path) && !fs::is_regular_file(path)))
            fail(path.string() + " is in the way");
        return path;
    }

private:
    fs::path root_;
};

// Replaces the whole file, whatever it held before. Bytes go out unchanged, so line ends must
// already be in their final form.
void write_file(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the test, because buffered bytes may reach the disk only here. The single
    // check below then covers a failed open, write and close alike, as the stream keeps its error
    // state.
    out.close();
    if (!out) fail("can't write " + path.string());
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators deliver raw bytes, white space and zeros included; the empty braces
    // stand for the end iterator.
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    // A failed open sets the error state without end of file, so it is caught here. An empty file
    // passes and gives an empty string.
    if (!in.good() && !in.eof()) fail("can't read " + path.string());
    return bytes;
}

// Files get times from the demo's clock, so directory listings show a
// plausible history.
void set_file_time(const fs::path& path, std::int64_t when) {
    // The first entry is the access time and the second the modification time; both get the same
    // whole second.
    const timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    // Has to come after the last write to the file, since any later write would set the
    // modification time back to the real clock.
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) fail("can't set the time of " + path.string());
}

// ---------------------------------------------------------------------------
// Packets

struct Message {
    // Every member has a default, so a designated initialiser names just what a message needs. C++
    // requires those names in declaration order, so moving a member here breaks the lists in
    // demo_packet() and outgoing().
    std::string title{};
    std::string from_name{};
    std::uint32_t from_user = 0;
    // Nodes are kept as text here because they go into the string fields of the address block.
    // They are not looked up in networks(), so a message may name a node or a network that the
    // board does not know.
    std::string from_node{};
    std::int16_t from_net = 0;
    std::string to_name{};
    std::uint32_t to_user = 0;
    // Mail addressed to All or All Sysops carries "0" here, with to_user left at 0.
    std::string to_node{};
    std::int16_t to_net = 0;
    std::int64_t age = 0;            // posted this many seconds before now
    std::int32_t subtype = 0;
    std::uint16_t flags = 0;
    // Node numbers written between the record's header and its address block; empty for most of
    // the demo mail.
    std::vector<std::int32_t> distribution{};
    std::string file_name{};         // attached file, empty for none
    // Copied into the header as given. No attached file is read or measured, so the figure must be
    // kept equal to the size quoted in the message text, such as 48213 for HUBSTAT3.ZIP.
    std::int32_t file_size = 0;
    std::string text{};              // UTF-8 as cp437() takes it; CP437 when written
};

// A string of the address block, converted like the texts.
template <std::size_t N>
void put_string(char (&field)[N], const std::string& value, const Message& m) {
    const std::string bytes = cp437(value);
    // The comparison is >= because one byte of the field is kept for the terminating zero: a field
    // of N bytes takes at most N - 1 characters. The size is that after conversion, so a heart
    // counts as one byte. The message m serves only to name the culprit.
    if (bytes.size() >= N) fail("a string of \"" + m.title + "\" is too long: " + value);
    std::memcpy(field, bytes.c_str(), bytes.size() + 1);
}

// Writes the messages one after another in the order given, each as a record head followed by its
// text. Message ages are counted back from the time passed as now. An existing file at the path is
// replaced, and any failure throws, leaving a partly written file behind.
void write_packet(const fs::path& path, const std::vector<Message>& messages, std::int64_t now) {
    platform::File file;
    if (!file.open(path.string(), platform::File::Mode::create)) fail("can't create " + path.string());
    for (const Message& m : messages) {
        // Converted before anything is measured: "─\n" is four bytes in UTF-8 but three as stored,
        // one for the line and two for CR LF.
        const std::string text = cp437(m.text);
        // The text length and the distribution count are stored in 16 bits, so a larger value
        // would wrap in the casts below and the record would misstate its own size. Twelve
        // characters are a full DOS name with its dot; HUBSTAT3.ZIP just fits.
        if (text.size() > 0xFFFF || m.distribution.size() > 0xFFFF || m.file_name.size() > 12)
            fail("\"" + m.title + "\" does not fit a record");
        packet::MessageHeader header;
        header.from_user = m.from_user;
        header.to_user = m.to_user;
        header.from_net = m.from_net;
        header.to_net = m.to_net;
        // The field is a signed 32-bit count of seconds. main limits --now to 0x7FFFFFFF, and ages
        // only lower the value, so it stays in range.
        header.posted_time = static_cast<std::int32_t>(now - m.age);
        header.file_size = m.file_size;
        // Filled with blanks first, as the name is blank-padded and has no terminator. A message
        // without an attachment gets a field of blanks.
        std::memset(header.file_name, ' ', sizeof header.file_name);
        std::memcpy(header.file_name, m.file_name.data(), m.file_name.size());
        header.flags = m.flags;
        header.subtype = m.subtype;
        header.dist_count = static_cast<std::uint16_t>(m.distribution.size());
        header.text_length = static_cast<std::uint16_t>(text.size());

        packet::AddressBlock address;
        put_string(address.title, m.title, m);
        put_string(address.from_node, m.from_node, m);
        // A title-only record needs just the title and the sending node; the other address strings
        // keep the values the block starts with. The body text is still written for such a
        // message.
        if (m.subtype != packet::kSubtypeTitleOnly) {
            // Made from the same moment as posted_time above, so the date shown and the date
            // stored agree.
            put_string(address.date_text, date_text(now - m.age), m);
            put_string(address.from_name, m.from_name, m);
            put_string(address.to_name, m.to_name, m);
            put_string(address.to_node, m.to_node, m);
        }
        const packet::DistributionList distribution(m.distribution.begin(), m.distribution.end());
        // The text must follow its record head directly, as the head holds the length by which the
        // text is delimited. The short circuit keeps the text from being written after a failed
        // head.
        if (!packet::write_message_record(file, header, distribution, address) ||
            !file.write(text.data(), text.size()))
            fail("can't write " + path.string());
    }
    // The last point at which a failed write can be reported, since the result of close() is not
    // looked at.
    if (!file.sync()) fail("can't write " + path.string());
    file.close();
}

// The name of a node's file in a network's packet directory: the letter, then
// the node number in ten digits with a dot before the last three.
std::string packet_file_name(char letter, std::uint32_t node) {
    // Ten digits and the terminator: the largest 32-bit node number, 4294967295, has exactly ten
    // digits.
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010lu", static_cast<unsigned long>(node));
    // Node 1001 with the letter P becomes 0000001001 and so P0000001.001; node 4010203 gives
    // P0004010.203. The result always has the DOS shape of eight characters, a dot and three.
    return std::string(1, letter) + std::string(digits, 7) + "." + std::string(digits + 7, 3);
}

// One packet to go into an archive. The staged file has to stay on disk until write_zip has read
// it; build_tree removes it afterwards.
struct ZipEntry {
    std::string name;
    fs::path staged;       // the packet file to store
    std::int64_t time;
};

// The node's archive, written with libzip: each entry the bytes of its staged
// packet, under its bare name, stamped with its time.
void write_zip(const fs::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    // The truncate flag makes libzip start from an empty archive, so entries left from an earlier
    // build into the same directory do not survive.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) fail("can't create " + path.string());
    std::vector<std::string> contents;   // libzip reads the buffers at zip_close
    // The sources point into these strings without copying them. Growing the vector would move the
    // strings, and a short one keeps its bytes inside the object, so its pointer would dangle.
    // With the room reserved, no string moves before zip_close.
    contents.reserve(entries.size());
    for (const ZipEntry& entry : entries) {
        contents.push_back(read_file(entry.staged));
        // The final 0 tells libzip not to free the buffer, which belongs to the vector.
        zip_source_t* source = zip_source_buffer(archive, contents.back().data(), contents.back().size(), 0);
        const zip_int64_t index =
            source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_CP437) : -1;
        // A source passes to the archive only when it is added successfully. After a failure it is
        // still ours and must be freed here. A source that could not be made also ends up here,
        // with index -1 and nothing to free.
        if (index < 0) {
            if (source) zip_source_free(source);
            // Drops the archive without writing it, so a failed build does not leave a half-filled
            // file in its place.
            zip_discard(archive);
            fail("can't add " + entry.name + " to " + path.string());
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(entry.time), 0);
    }
    // The entries are read and the archive is written at this call, not when they are added, so
    // errors such as a full disk appear here.
    if (zip_close(archive) != 0) {
        // Copied into a string before the discard, because the message belongs to the archive.
        // After a failed close the archive is still open, so it can be asked for the reason and
        // must then be discarded.
        const std::string reason = zip_strerror(archive);
        zip_discard(archive);
        fail("can't write " + path.string() + ": " + reason);
    }
}

// ---------------------------------------------------------------------------
// The host's files

// DOS paths of the installation on drive C:.
const char* const kHomeDir = "C:\\VBBS";
// The packet directories in networks() lie below this one, and build_tree must keep it third in
// its directory list, where the network directory's field is.
const char* const kNetDir = "C:\\VBBS\\NET";
// Not in the directory list of build_tree, so it does not appear in SYSPATHS.CFG. It comes into
// being when Tree::file prepares the path of DEMO.PKT.
const char* const kWorkDir = "C:\\WORK";

// Where a DOS path on drive C: lies in the tree (drive C: is the tree's C).
fs::path tree_path(const std::string& dos_path) {
    // Drops the drive letter and its colon, then turns the separators round: C:\VBBS\NET becomes
    // C/VBBS/NET. The result is relative, as Tree::dir requires.
    std::string path = "C" + dos_path.substr(2);
    for (char& c : path) if (c == '\\') c = '/';
    return path;
}

// SYSPATHS.CFG: the host's directories in 40-byte blank-padded fields. This
// program reads the home directory (bytes 0-39) and the network directory
// (bytes 80-119); the rest are the host's own.
std::string syspaths_file(const std::vector<std::string>& dirs) {
    // Blank from the start and sized for all fields, because put_text only overwrites. The ten
    // directories of build_tree make 400 bytes.
    std::string bytes(40 * dirs.size(), ' ');
    // A directory's place in the list is its offset in the file: index 2 lands at byte 80. A path
    // of more than 40 characters makes put_text fail.
    for (std::size_t i = 0; i < dirs.size(); ++i) put_text(bytes, 40 * i, 40, dirs[i]);
    return bytes;
}

// Starts from the program's default settings and changes three of them, so the remaining fields
// follow the defaults if those are changed.
std::string settings_file() {
    host::ProgramSettings settings;
    settings.swap_types = 0x0007;
    settings.buffer_lines = 300;
    // The same directory as the last one in build_tree's list, so it exists in the finished tree.
    // Change the two together.
    std::strcpy(settings.swap_dir, "C:\\VBBS\\SWAP");
    // Given its full size before encoding, because encode_settings gets a bare pointer and cannot
    // enlarge the string.
    std::string bytes(host::kSettingsSize, '\0');
    host::encode_settings(settings, reinterpret_cast<std::uint8_t*>(bytes.data()));
    return bytes;
}

// The key includes its equals sign, so network_settings_file only has to append the number:
// "SERVER=" and 1001 give the line SERVER=1001.
struct Peer {
    const char* key;       // "SERVER=" or "CLIENT="
    std::uint32_t node;
};

// The contents of one STATUS.NET record. This list is independent of the peers: in CircuitNet,
// node 77 is a peer without a status entry, and node 9999 has an entry but is no longer a peer.
struct StatusEntry {
    std::uint32_t node;
    std::uint32_t sent_k;
    std::uint32_t received_k;
    std::uint16_t calls;
    std::int64_t last_contact;   // seconds before now
};

struct Network {
    // Used in two ways: as the extension of the settings file, NET.1 for example, and, less one,
    // as the index into the list from networks(). The list must therefore run 1, 2, 3 without
    // gaps.
    std::int16_t number;
    std::string name;            // at most 12 characters
    std::uint32_t own_node;      // this board's node number there
    std::string packet_dir;      // DOS path, no trailing backslash
    std::vector<Peer> peers;
    std::vector<StatusEntry> status;
};

// NET.0 stores each name byte b as ((b ^ 0x93) + 22) mod 256.
std::uint8_t encode_name_byte(std::uint8_t b) { return static_cast<std::uint8_t>((b ^ 0x93) + 22); }

// NET.0: one 16-byte record per network, this board's node number there and
// the encoded, blank-padded name.
std::string network_list_file(const std::vector<Network>& nets) {
    std::string bytes;
    for (const Network& net : nets) {
        std::string record(16, '\0');
        // Four bytes of node number and twelve of name fill the record. The network's own number
        // is not stored, so a network is placed here only by its position in the list.
        put_u32(record, 0, net.own_node);
        // Padded before the encoding below, so that the blanks are encoded along with the letters.
        // BayBridgeNET fills all twelve bytes; a longer name makes put_text fail.
        put_text(record, 4, 12, net.name);
        // Starts after the node number, which stays plain. The letter C is 43 hex: 43 ^ 93 is D0,
        // plus 16 hex is E6. A padding blank, 20 hex, is stored as C9.
        for (std::size_t i = 4; i < 16; ++i)
            record[i] = static_cast<char>(encode_name_byte(static_cast<std::uint8_t>(record[i])));
        bytes += record;
    }
    return bytes;
}

// NET.n: the host's settings for one network, a DOS text file. The program
// reads the NETDIR=, SERVER= and CLIENT= lines; the others are the host's.
std::string network_settings_file(const Network& net) {
    std::string text = "; " + net.name + " - network settings\n";
    text += "NETNAME=" + net.name + "\n";
    text += "NODE=" + std::to_string(net.own_node) + "\n";
    text += "NETDIR=" + net.packet_dir + "\n";
    text += "MAXPKT=150\nCOMPRESS=PKZIP\n";
    // One line for each peer, in the order of the list, so a network with three clients has three
    // CLIENT= lines.
    for (const Peer& peer : net.peers) text += peer.key + std::to_string(peer.node) + "\n";
    // Turns the line ends written above into CR LF, which makes this a DOS text file.
    return cp437(text);
}

// STATUS.NET: 42-byte records of the nodes this board exchanged mail with.
// Totals sent and received in kilobytes, the date of the last contact as
// YYMMDD at offset 20, and the host's own counters and time of day around it.
std::string status_file(const std::vector<StatusEntry>& entries, std::int64_t now) {
    std::string bytes;
    for (const StatusEntry& e : entries) {
        // Zeroed in full, so bytes 14 to 19 and 32 to 41, which nothing below fills, have a fixed
        // value and the output stays reproducible.
        std::string record(42, '\0');
        put_u32(record, 0, e.node);
        put_u32(record, 4, e.sent_k);
        put_u32(record, 8, e.received_k);
        put_u16(record, 12, e.calls);
        // Counted back from the demo's clock and then broken down in local time, so the same --now
        // can give another stamp in another time zone.
        const std::time_t t = static_cast<std::time_t>(now - e.last_contact);
        std::tm local{};
        localtime_r(&t, &local);
        char stamp[16];
        // Date and time in one run of twelve digits with no separator: the date lands in bytes 20
        // to 25 and the time in 26 to 31, where 14:07:09 is stored as 140709.
        std::strftime(stamp, sizeof stamp, "%y%m%d%H%M%S", &local);
        // Puts twelve characters in place of twelve, leaving out the terminator, so the record
        // stays 42 bytes long.
        record.replace(20, 12, stamp, 12);
        bytes += record;
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Demo content: the networks of "The Lantern Room", a board run by its
// sysop Lamplighter (user 1), and the mail it holds.

constexpr std::uint16_t kUpdate = packet::kFlagUpdate;
constexpr std::uint16_t kPing = packet::kFlagPing;

// Message subtypes as the networks use them.
constexpr std::int32_t kPrivateMail = 0;
// Also the subtype outgoing() gives to mail that names no user.
constexpr std::int32_t kGeneralSub = 1;
constexpr std::int32_t kSysopSub = 2;
constexpr std::int32_t kNetInfoSub = 3;
constexpr std::int32_t kFilesSub = 4;
constexpr std::int32_t kForSaleSub = 5;

// A network number that messages may carry but that has no entry in networks(). It cannot be used
// in NodeMail, where the number less one is an index.
constexpr std::int16_t kDirectMail = 0;
// This number and the next two must match the order of the entries in networks(), because
// build_tree finds a network by its number less one.
constexpr std::int16_t kCircuitNet = 1;
constexpr std::int16_t kRetroLink = 2;
constexpr std::int16_t kBayBridge = 3;

// Each status row gives node, kilobytes sent, kilobytes received, calls and time since the last
// contact. Several values are repeated elsewhere and need changing together: the own nodes 2040
// and 12 in outgoing(), and the figures of nodes 33412 and 4010203 in mail_stats_text(). The last
// part of each packet directory keeps to the eight characters of a DOS name.
std::vector<Network> networks() {
    return {
        {kCircuitNet, "CircuitNet", 2040, "C:\\VBBS\\NET\\CIRCUIT",
         {{"SERVER=", 1001}, {"CLIENT=", 33412}, {"CLIENT=", 4010203}, {"CLIENT=", 77}},
         {{1001, 18734, 22950, 412, ago(0, 5)},
          {33412, 2210, 1876, 96, ago(3, 2)},
          {4010203, 640, 12890, 51, ago(12, 7)},
          {9999, 77, 51, 4, ago(190)}}},   // a node that has left the network
        {kRetroLink, "RetroLink", 12, "C:\\VBBS\\NET\\RETRO",
         {{"SERVER=", 500}, {"CLIENT=", 12345}, {"CLIENT=", 600}},
         {{500, 9120, 11544, 233, ago(1, 3)}, {12345, 415, 380, 28, ago(6)}, {600, 12, 3, 2, ago(47)}}},
        {kBayBridge, "BayBridgeNET", 31, "C:\\VBBS\\NET\\BAYBRIDG",
         {{"SERVER=", 4000100200u}},
         {{4000100200u, 1533, 2071, 64, ago(33, 4)}}},
    };
}

// A single-line frame around lines of text, each padded to the width.
std::string framed(const std::vector<std::string>& lines, std::size_t width) {
    // Two more than the width, for the blank on either side of the text: a width of 44 needs 46
    // line glyphs. A line longer than the width would push its right border out, as padded() does
    // not cut.
    std::string out = " ┌" + repeat("─", static_cast<int>(width + 2)) + "┐\n";
    for (const std::string& line : lines) out += " │ " + padded(line, width) + " │\n";
    return out + " └" + repeat("─", static_cast<int>(width + 2)) + "┘\n";
}

// The net's new logo as ANSI art: a shaded bar, block letters drawn with
// cursor moves for the gaps, a double frame and a filled tag line.
std::string logo_art() {
    // Seven letters of five rows, each row six columns wide, with # for a filled cell. The order
    // of the letters here is what the indexes in word refer to.
    static const char* const kFont[][5] = {
        {" #####", "##    ", "##    ", "##    ", " #####"},   // C
        {"######", "  ##  ", "  ##  ", "  ##  ", "######"},   // I
        {"##### ", "##  ##", "##### ", "##  ##", "##  ##"},   // R
        {"##  ##", "##  ##", "##  ##", "##  ##", " #### "},   // U
        {"######", "  ##  ", "  ##  ", "  ##  ", "  ##  "},   // T
        {"##  ##", "### ##", "######", "## ###", "##  ##"},   // N
        {"######", "##    ", "####  ", "##    ", "######"},   // E
    };
    const int word[] = {0, 1, 2, 0, 3, 1, 4, 5, 6, 4};              // CIRCUITNET
    // One colour for each position in the word, not for each letter shape, so the first and the
    // second C differ. It must have as many entries as word, the ten that the drawing loop counts.
    const char* const colours[] = {"1;36m", "1;36m", "0;36m", "0;36m", "1;34m",
                                   "1;34m", "0;34m", "1;35m", "1;35m", "0;35m"};

    // Resets the colours and clears the screen, so the picture does not depend on what was shown
    // before it.
    std::string art = csi("0m") + csi("2J");
    // The shades mirror each other around the solid middle: 8 + 8 + 8 + 22 + 8 + 8 + 8 makes 70
    // columns after an indent of three.
    art += csi("3C") + csi("0;34m") + repeat("░", 8) + csi("1;34m") + repeat("▒", 8) + csi("0;36m") +
           repeat("▓", 8) + csi("1;36m") + repeat("█", 22) + csi("0;36m") + repeat("▓", 8) + csi("1;34m") +
           repeat("▒", 8) + csi("0;34m") + repeat("░", 8) + "\n\n";
    // Output runs line by line, so the outer loop takes the rows and the inner one draws the same
    // row of all ten letters. The colour is set again for each letter on each row.
    for (int row = 0; row < 5; ++row) {
        art += csi("4C");
        for (int i = 0; i < 10; ++i) {
            art += csi(colours[i]);
            const std::string_view glyph_row = kFont[word[i]][row];
            for (std::size_t c = 0; c < glyph_row.size();) {
                // Finds where the run of equal cells ends; no other character up to the end of the
                // row means that the run fills the rest of it.
                std::size_t run = glyph_row.find_first_not_of(glyph_row[c], c);
                if (run == std::string_view::npos) run = glyph_row.size();
                const int n = static_cast<int>(run - c);
                // Filled cells are drawn and empty ones are skipped by moving the cursor. The row
                // "##  ##" becomes two blocks, ESC [ 2 C and two blocks; no blanks are written.
                art += glyph_row[c] == '#' ? repeat("█", n) : csi(std::to_string(n) + "C");
                c = run;
            }
            // Position 6 is the T that ends CIRCUIT, so the wider gap falls before NET. Ten
            // letters of six columns with eight gaps of one and one of three span 71 columns, the
            // length of the shadow line below.
            art += csi(i == 6 ? "3C" : "1C");
        }
        art += "\n";
    }
    // The letters' shadow, and the artist's mark put in the corner and back.
    art += csi("5C") + csi("1;30m") + repeat("▀", 71) + "\n";
    // Saves the cursor, jumps to row 2, column 73, writes the mark and returns. Without the
    // restore, the frame that follows would be drawn from the top of the screen over the logo.
    art += csi("s") + csi("2;73H") + csi("0;35m") + "pw!" + csi("u") + "\n";

    const std::vector<std::string> inner = {
        "",
        "    mail for the rest of us, since the 2400 days",
        "",
        "    hubs: 1001 Crossroads        1 CircuitNet HQ",
        "",
    };
    // An indent of 12, then 52 columns between two corners. The shaded line under the frame is 54
    // long to match.
    art += csi("12C") + csi("0;36m") + "╔" + repeat("═", 52) + "╗\n";
    // The text of each line is yellow, and the frame colour is set again before the right border.
    // The next line's left border relies on that, as it sets no colour itself.
    for (const std::string& line : inner)
        art += csi("12C") + "║" + csi("1;33m") + padded(line, 52) + csi("0;36m") + "║\n";
    art += csi("12C") + "╚" + repeat("═", 52) + "╝\n";
    art += csi("12C") + csi("0;34m") + repeat("▄", 54) + "\n\n";
    // The K erases to the end of the line while the background colour is still set, which extends
    // the bar on terminals that erase in the current background. The reset must come after it, or
    // the text that follows would take on the bar's colours.
    art += csi("1;37;44m") + "   Log in, call out, pass it on." + csi("K") + csi("0m") + "\n\n";
    return art;
}

// The monthly node list of RetroLink: long enough to need many pages.
std::string node_list_text() {
    struct Node {
        unsigned number;
        std::string name, place;
        unsigned speed;
        const char* hours;
        bool hub;
    };
    // The four RetroLink nodes that other demo data mentions are fixed by hand; the loop below
    // adds 136 invented ones around them.
    std::vector<Node> nodes = {
        {12, "The Lantern Room", "Millbrook", 28800, "24h", false},
        {500, "Dial Tone Central", "Redfern", 28800, "24h", true},
        {600, "Quiet Cellar", "Oxbow", 2400, "22-06", false},
        {12345, "Basement Tapes BBS", "Stillwater", 14400, "24h", false},
    };
    // The moduli in the loop below are the lengths of these arrays: 20 adjectives, 17 nouns, 6
    // suffixes, 20 places, 8 speeds and 7 hours. Adding or removing a word means changing its
    // modulus too.
    const char* const adjectives[] = {"Midnight", "Copper", "Static", "Silver", "Rusty", "Velvet", "Hidden",
                                      "Electric", "Lonely", "Crimson", "Neon", "Paper", "Iron", "Amber",
                                      "Frozen", "Wandering", "Golden", "Hollow", "Lucky", "Salty"};
    const char* const nouns[] = {"Modem", "Lighthouse", "Attic", "Garage", "Tavern", "Outpost", "Junction",
                                 "Library", "Harbor", "Workshop", "Station", "Orchard", "Canyon",
                                 "Terminal", "Depot", "Foundry", "Bunker"};
    const char* const suffixes[] = {"BBS", "Online", "BBS", "Board", "BBS", "Exchange"};
    const char* const places[] = {"Port Alder", "Cedar Hollow", "Fenwick", "Greystone", "Harlow Bay",
                                  "Juniper Flats", "Kessel Ridge", "Lark Valley", "Marrow Point",
                                  "Northgate", "Pine Crossing", "Quarry Hill", "Tamarack", "Upton Vale",
                                  "Westmarch", "Yarrow", "Stillwater", "Redfern", "Oxbow", "Millbrook"};
    const unsigned speeds[] = {2400, 9600, 14400, 16800, 14400, 28800, 19200, 28800};
    const char* const hours[] = {"24h", "24h", "22-06", "24h", "20-08", "24h", "23-07"};
    for (unsigned i = 0; i < 136; ++i) {
        // Numbers rise by at least 55 per step, as the last term moves within 0 to 28, so none
        // repeats. They run from 700 to 11918, clear of the fixed nodes 600 and 12345. For i = 1
        // this gives node 784, Electric Outpost Online, in Harlow Bay. The i / 20 shifts the noun
        // each time the adjectives start over, so no adjective and noun come together twice. No
        // random numbers are used, so every run gives the same list.
        nodes.push_back({700 + i * 83 + (i * i) % 29,
                         std::string(adjectives[(i * 7) % 20]) + " " + nouns[(i * 5 + i / 20) % 17] + " " +
                             suffixes[i % 6],
                         places[(i * 3 + 1) % 20], speeds[(i * 5) % 8], hours[(i * 3) % 7], i % 23 == 4});
    }
    // Needed because the fixed nodes were put in first: 12345 belongs at the end of the list,
    // after the highest invented number.
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.number < b.number; });

    std::string text =
        "♥U  RetroLink Node List - issue 41\n"
        "♥8  " + repeat("═", 68) + "\n"
        "\n"
        "  This is the full node list. Replace your old copy with it; your\n"
        "  mailer picks up the update by itself if it understands update\n"
        "  messages. Hubs are marked with an asterisk. All times are local to\n"
        "  the node.\n"
        "\n"
        "♥2   Node  System                      Location          Speed  Hours\n"
        "♥8  " + repeat("─", 6) + "  " + repeat("─", 26) + "  " + repeat("─", 16) + "  " + repeat("─", 5) +
        "  " + repeat("─", 5) + "\n";
    for (const Node& n : nodes) {
        char row[100];
        // The heart codes take up bytes but no columns, so the columns line up under the heading.
        // The name is both padded and cut to 26 characters, because some invented names are
        // longer, such as one of 29 with Wandering, Lighthouse and Exchange.
        std::snprintf(row, sizeof row, "♥1  %6u%s ♥0%-26.26s  %-16s  %5u  %s\n", n.number, n.hub ? "*" : " ",
                      n.name.c_str(), n.place.c_str(), n.speed, n.hours);
        text += row;
    }
    // The count comes from the list itself, 4 + 136 = 140, so it stays right when nodes are added.
    text +=
        "\n"
        "  " + std::to_string(nodes.size()) + " nodes. Corrections to the Listkeeper at node 500, please,\n"
        "  not to the hubs. Next issue on the first of the month.\n";
    return text;
}

std::string trade_wars_text() {
    struct Row { const char* trader; const char* board; unsigned worth; };
    // Must be kept in order of falling worth: the rank is a plain count of the rows and nothing
    // sorts them.
    const Row rows[] = {
        {"Captain Crosstalk", "The Archive Vault", 48210330}, {"Zero Modem", "Crossroads Hub", 39877015},
        {"Velvet Fog", "Neon Attic", 31005422},               {"The Tinkerer", "Iron Works", 22418900},
        {"Ms. Parity", "Neon Attic", 17250110},                {"Rusty Bolt", "The Lantern Room", 9988004},
        {"Hayes Hound", "Crossroads Hub", 4410562},            {"Night Owl", "Night Owl Nest", 120500},
    };
    std::string text =
        "♥U  Trade Wars league - standings after week 12\n"
        "♥8  " + repeat("─", 62) + "\n"
        "♥2  Rank  Trader               Board                   Net worth\n"
        "♥8  " + repeat("─", 62) + "\n";
    int rank = 1;
    for (const Row& r : rows) {
        char row[120];
        // The first row alone gets the highlight colour; the others start with the normal one,
        // which also ends the colour of the row or rule above.
        std::snprintf(row, sizeof row, "%s  %4d  %-19s  %-20s  %12u credits\n", rank == 1 ? "♥2" : "♥0", rank,
                      r.trader, r.board, r.worth);
        text += row;
        ++rank;
    }
    text +=
        "\n"
        "The Cabal took sector 7 on Thursday, so watch your backs out there.\n"
        "New players can still join: ask your sysop to open the league door.\n"
        "Scores go out every Monday.\n"
        "\n"
        "-- Captain Crosstalk, league keeper\n";
    return text;
}

std::string mail_stats_text() {
    struct Row { unsigned node; const char* system; unsigned sent, received, calls; };
    const Row rows[] = {
        {1, "CircuitNet HQ", 4210, 3977, 62},          {77, "Night Owl Nest", 18, 2, 3},
        {1100, "Iron Works", 1290, 1533, 58},          {2040, "The Lantern Room", 710, 902, 31},
        {2350, "Nordlicht Mailbox", 233, 190, 27},     {33412, "Neon Attic", 2210, 1876, 96},
        {4010203, "The Archive Vault", 640, 12890, 51},
    };
    // Draws the top, middle and bottom rules from different corner and joint glyphs. Each run is
    // two longer than the field width of its column in the row format below: 9, 22, 10, 10 and 7
    // for widths 7, 20, 8, 8 and 5. Change a width in both places.
    auto rule = [](const char* left, const char* middle, const char* right) {
        return std::string(" ") + left + repeat("─", 9) + middle + repeat("─", 22) + middle + repeat("─", 10) +
               middle + repeat("─", 10) + middle + repeat("─", 7) + right + "\n";
    };
    std::string text = "♥UCrossroads Hub - mail statistics for last month\n\n";
    text += rule("┌", "┬", "┐");
    text += " │ Node    │ System               │   Sent k │   Recv k │ Calls │\n";
    text += rule("├", "┼", "┤");
    for (const Row& r : rows) {
        // Sized in bytes rather than columns: each of the six bars is three bytes long in UTF-8
        // before conversion.
        char row[160];
        std::snprintf(row, sizeof row, " │ %-7u │ %-20s │ %8u │ %8u │ %5u │\n", r.node, r.system, r.sent,
                      r.received, r.calls);
        text += row;
    }
    text += rule("└", "┴", "┘");
    text +=
        "\n"
        "The Vault is still the biggest receiver by far, thanks to all those\n"
        "file requests. Total through the hub: 22.9 megabytes in, 18.7 out.\n"
        "\n"
        "Switchboard\n";
    return text;
}

// The packet that file mode opens: a night's mail for the Lantern Room.
std::vector<Message> demo_packet() {
    // Kept as text, like the other nodes of a message, and shared by the mail sent from or to the
    // Crossroads hub.
    const std::string hub = "1001";
    // Oldest message first, with falling ages, so the records lie in order of time. The list also
    // covers unusual records: a title-only ping and node update, a ping response, a message
    // without text, one with a file, long distribution lists, a recipient name of 40 characters,
    // colour codes in a title, a text of many pages, and mail from networks 0 and 9, which
    // networks() does not list. Keep such cases when replacing messages.
    std::vector<Message> packet = {
        {.title = "CircuitNet bulletin #112", .from_name = "NC Desk", .from_user = 1, .from_node = "1",
         .from_net = kCircuitNet, .to_name = "All Sysops", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(35, 2), .subtype = kSysopSub, .distribution = {1001, 2040, 33412, 4010203, 77},
         .text = R"(♥U                    CircuitNet Bulletin #112
♥8═══════════════════════════════════════════════════════════════════════

♥2From the NC desk

Evening, all. Another month, another pile of mail! Traffic through the
hubs is up almost a third since the spring and nothing has fallen over
yet, so thank you all for keeping your mailers patched and your clocks
set right.

♥2New nodes

♥1  77      ♥0Night Owl Nest         (joining through the Crossroads hub)
♥1  2040    ♥0The Lantern Room       (welcome back after the move!)

♥2Hub schedule

Crossroads Hub (1001) now polls the long-distance hubs at 02:30 and at
04:30 local time. If you call in to pick up your mail, please stay out
of that window: the lines are busy and your mailer will only collect
busy signals.

♥2Packet sizes

Please keep outbound packets under 150k before zipping. A couple of
nodes are still on 2400 baud, and a 600k packet ties up their only line
for most of an hour.

♥2Reminders

 ♥5*♥0 The sysop sub is for sysops. Please don't gate it to your users.
 ♥5*♥0 Pings go to one node, not to the whole network!
 ♥5*♥0 Node list updates go out on the first of the month.

That's it for this time. Keep those carriers up.

                                                -- the CircuitNet NC
)"},
        {.title = "Welcome aboard, Lantern Room!", .from_name = "Switchboard", .from_user = 1, .from_node = hub,
         .from_net = kCircuitNet, .to_name = "Lamplighter", .to_user = 1, .to_node = "2040",
         .to_net = kCircuitNet, .age = ago(33, 5, 12), .subtype = kPrivateMail,
         .text = R"(Hey Lamplighter,

Your node number is live: you're ♥U2040♥0 on CircuitNet, hubbed through
Crossroads (1001). I've added you to the hub's poll list, so your first
packet should show up tonight after the 02:30 run.

A few things to check on your end:

  ♥21.♥0 NETDIR= in your NET.1 should point at your CircuitNet packet dir.
  ♥22.♥0 Put me in as SERVER=1001, and nobody else for now.
  ♥23.♥0 Send a ping to 1001 once you're set up. If I see it, I'll answer.

If anything goes wrong, netmail me here or call the voice line after 7pm.
Good to have you back on the net!

Switchboard
Crossroads Hub - 1001
)"},
        {.title = "Re: Best terminal program?", .from_name = "Hayes Hound", .from_user = 19, .from_node = hub,
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(30, 20, 41), .subtype = kGeneralSub,
         .text = R"( > Who's still using the terminal program that came with their modem?
 > Mine locks up every time a download ends.

Toss it! I've been using the same shareware terminal for six years now.
It does ZMODEM with crash recovery, it handles ANSI, and it has a decent
dialing directory with auto-redial. Register it, too; its author earned
the money.

Whatever you pick, make sure it can do:

  - ZMODEM with resume (you'll thank me on a noisy line)
  - real ANSI, not "ANSI-ish"
  - a scrollback buffer that you can save to disk

-- Hayes Hound
... ATDT and a prayer.
)"},
        {.title = "RetroLink node list - issue 41", .from_name = "Listkeeper", .from_user = 2,
         .from_node = "500", .from_net = kRetroLink, .to_name = "All Sysops", .to_node = "0",
         .to_net = kRetroLink, .age = ago(28, 1, 3), .subtype = kNetInfoSub, .flags = kUpdate,
         .text = node_list_text()},
        {.title = "New CircuitNet logo - comments?", .from_name = "Pixel Witch", .from_user = 23,
         .from_node = "33412", .from_net = kCircuitNet, .to_name = "All", .to_node = "0",
         .to_net = kCircuitNet, .age = ago(26, 3, 30), .subtype = kGeneralSub,
         .text = logo_art() + R"(Here's my stab at a new logo for the net. Be honest! It's plain
ANSI, so it should look the same on every terminal that does colour.
Sysops are welcome to put it on their login screens.

Pixel Witch
Neon Attic - 33412
)"},
        {.title = "Re: New CircuitNet logo - comments?", .from_name = "Lady Kilobaud", .from_user = 4,
         .from_node = "33412", .from_net = kCircuitNet, .to_name = "Pixel Witch", .to_user = 23,
         .to_node = "33412", .to_net = kCircuitNet, .age = ago(24, 9, 5), .subtype = kGeneralSub,
         .text = R"( PW> Here's my stab at a new logo for the net. Be honest!

Honest? It's gorgeous. The shading on the letters is just right, and it
still reads on my old mono monitor, which is more than I can say for
most of the ANSI that people send around.

It's going on my login screen tonight.

Lady Kilobaud
)"},
        {.title = "New file: HUBSTAT3.ZIP", .from_name = "Archivist", .from_user = 1, .from_node = "4010203",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(21, 6), .subtype = kFilesSub, .file_name = "HUBSTAT3.ZIP", .file_size = 48213,
         .text = "♥2New in the CircuitNet file base:\n\n" +
                       framed({"HUBSTAT3.ZIP   48,213 bytes", "",
                               "HUBSTAT v3.0 - hub traffic statistics.",
                               "Reads your mailer's logs and STATUS.NET and",
                               "prints who sent what, and when. Bar charts!",
                               "Freeware for CircuitNet nodes."},
                              44) +
                       R"(
The file is attached to this message, so your mailer should pick it up
with the packet. If it didn't arrive, file-request HUBSTAT3.ZIP from
4010203. Please send bug reports to me, not to the hub sysops!

Archivist
The Archive Vault - 4010203
)"},
        {.title = "Trade Wars league - week 12", .from_name = "Captain Crosstalk", .from_user = 3,
         .from_node = "4010203", .from_net = kCircuitNet, .to_name = "All", .to_node = "0",
         .to_net = kCircuitNet, .age = ago(20, 2, 17), .subtype = kGeneralSub, .text = trade_wars_text()},
        {.title = "Grüße aus dem Norden", .from_name = "Nordlicht", .from_user = 1, .from_node = "2350",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(18, 4, 50), .subtype = kGeneralSub,
         .text = R"(Hallo zusammen, and greetings from the north!

Sorry for the mix of German and English. My board, ♥UNordlicht Mailbox♥0,
has been a CircuitNet node for a week now, and mail from your side of
the pond takes only two days to get here. Not bad for a 14.400 modem!

Today it is -12°C and the snow is ½ metre deep, so the sysop is staying
inside with his BBS and a large pot of coffee. Schöne Grüße to everyone
who answered my first message, und vielen Dank an Switchboard for the
help with the hub setup.

Tschüß,
Nordlicht
)"},
        {.title = "PING", .from_node = "33412", .from_net = kCircuitNet, .to_net = kCircuitNet,
         .age = ago(17, 7, 2), .subtype = packet::kSubtypeTitleOnly, .flags = kPing,
         .text = "PING 33412 -> 2040\nSent by the Neon Attic mailer. Please answer with a ping response.\n"},
        {.title = "Ping response", .from_name = "Vault Mailer", .from_node = "4010203", .from_net = kCircuitNet,
         .to_name = "Lamplighter", .to_user = 1, .to_node = "2040", .to_net = kCircuitNet,
         .age = ago(16, 11, 48), .subtype = packet::kSubtypePingResponse,
         .text = R"(PING RESPONSE from 4010203 (The Archive Vault)

Your ping arrived here 1 day, 4 hours after it was sent.

  Route    2040 -> 1001 -> 4010203
  Hops     2
  Mailer   up, 3 packets queued

This message was sent automatically. Please do not reply to it.
)"},
        {.title = "Power outage Tuesday", .from_name = "Old Iron", .from_user = 1, .from_node = "1100",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(15, 13, 9), .subtype = kGeneralSub,
         .text = R"(We lost power on Tuesday night around 11, when the ice took a line down
on our road, and the board stayed dark until Thursday noon. The UPS
bought me twenty minutes, which was just enough to shut everything down
cleanly.

If you sent me netmail in between, it should be waiting at the hub and
will come through with tonight's poll. If it doesn't, send it again.

Old Iron
Iron Works - 1100 (writing this by candlelight, or it feels like it)
)"},
        {.title = "Re: Power outage Tuesday", .from_name = "Switchboard", .from_user = 1, .from_node = hub,
         .from_net = kCircuitNet, .to_name = "Old Iron", .to_user = 1, .to_node = "1100",
         .to_net = kCircuitNet, .age = ago(14, 22, 30), .subtype = kGeneralSub,
         .text = R"( OI> The UPS bought me twenty minutes, which was just enough to shut
 OI> everything down cleanly.

Twenty minutes is twenty more than I had last winter. I held your mail
here, and it all went out with this morning's run. Glad you're back up.

Switchboard
)"},
        {.title = "Re: Lost in the mail", .from_name = "Salt Spray", .from_user = 12, .from_node = "88",
         .from_net = kBayBridge, .to_name = "The Keeper of the Midnight Modem Archive", .to_user = 31337,
         .to_node = "4000100200", .to_net = kBayBridge, .age = ago(13, 3, 44), .subtype = kGeneralSub,
         .text = R"( > I sent three messages to the Bay board last month and none of them
 > ever made it. Is the gateway eating mail?

Not eating it, just chewing slowly. Fogline (4000100200) had a full disk
for a week and bounced everything with a "queue full" note. The backlog
went out on Sunday, so your three should turn up in the next packet. If
they don't, netmail me the titles and I'll go digging in the logs.

Salt Spray
BayBridgeNET routing desk
)"},
        {.title = "Looking for a hub in the valley", .from_name = "Baud Rat", .from_user = 1,
         .from_node = "12345", .from_net = kRetroLink, .to_name = "All", .to_node = "0", .to_net = kRetroLink,
         .age = ago(12, 8, 15), .subtype = kGeneralSub,
         .text = R"(Hi all. I'm setting up Basement Tapes BBS (node 12345) and I'm looking
for a hub I can reach without paying long distance. Anyone in the
Stillwater or Redfern exchanges? I can poll at any hour you like, and I
don't send much: a few messages a day, plus the odd file request.

Thanks,
Baud Rat
)"},
        {.title = "Re: 28.8 on a 386?", .from_name = "Static Cling", .from_user = 8, .from_node = "500",
         .from_net = kRetroLink, .to_name = "Baud Rat", .to_user = 1, .to_node = "12345", .to_net = kRetroLink,
         .age = ago(11, 17, 26), .subtype = kGeneralSub,
         .text = R"( BR> Will a 28.8 external even work on my old 386/25, or do I need a new
 BR> serial card?

The modem will work; it's the serial port that matters. If your card has
an 8250 or a 16450 UART, you'll drop characters above 9600. Get a card
with a 16550 (they're cheap now), lock the port at 38400 or 57600 and
turn on RTS/CTS flow control. My 386 runs a whole board that way.

Static Cling
)"},
        {.title = "Test - please ignore", .from_name = "Night Owl", .from_user = 1, .from_node = "77",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(10, 1, 1), .subtype = kGeneralSub},
        {.title = "NODE 77 JOINED CIRCUITNET", .from_node = "1", .from_net = kCircuitNet, .to_net = kCircuitNet,
         .age = ago(9, 6), .subtype = packet::kSubtypeTitleOnly, .flags = kUpdate,
         .text = "NODELIST UPDATE\nADD 77 \"Night Owl Nest\" HUB=1001 SPEED=14400 HOURS=24\n"},
        {.title = "Gateway test from FarNet", .from_name = "Gate Keeper", .from_node = "700", .from_net = 9,
         .to_name = "All", .to_node = "0", .to_net = kCircuitNet, .age = ago(8, 10, 10), .subtype = kGeneralSub,
         .text = R"(This is a test message from the FarNet gateway. If you can read it,
mail from FarNet now reaches CircuitNet through node 700. Replies go back
the same way. Please report mangled messages to the gateway's sysop.
)"},
        {.title = "Re: Hub slot", .from_name = "Listkeeper", .from_user = 2, .from_node = "500",
         .from_net = kDirectMail, .to_name = "Lamplighter", .to_user = 1, .to_node = "12",
         .to_net = kDirectMail, .age = ago(7, 4, 33), .subtype = kPrivateMail,
         .text = R"(Lamplighter,

Yes, there's room on Dial Tone Central for the Lantern Room's RetroLink
feed. I've put you down as node 12, and you're a CLIENT= on my side as
of tonight. Poll whenever you like, except 3-4am while I back up.

Listkeeper
)"},
        {.title = "For sale: 14.4 external modem", .from_name = "Hayes Hound", .from_user = 19,
         .from_node = hub, .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(6, 2, 58), .subtype = kForSaleSub,
         .text = R"(♥2FOR SALE:♥0 one external 14.4 modem, the good kind with the LEDs on the
front. It still works fine, I just went up to a 28.8. Comes with its
power brick and a DB-25 cable. Yours for the cost of shipping plus a
pizza. Netmail me at 1001.

♥5Hayes Hound
)"},
        {.title = "Echo rules reminder", .from_name = "NC Desk", .from_user = 1, .from_node = "1",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet, .age = ago(5, 0, 20),
         .subtype = kGeneralSub, .distribution = {1001, 2040, 33412},
         .text = R"(♥6Echo rules reminder♥0 (posted every month, sorry if you've seen it)

  1. Be civil. Disagree with ideas, not with people.
  2. No commercial ads except in the For Sale sub.
  3. Keep quotes short: quote what you answer, not the whole message.
  4. No ANSI bombs, no keyboard-remapping sequences.
  5. Handles are fine; pretending to be another user is not.

Moderators may remove messages that break these rules. Repeat offenders
lose their echo access on their home board. Thanks for keeping CircuitNet
friendly!

the CircuitNet NC
)"},
        {.title = "Re: Re: Best terminal program?", .from_name = "Lady Kilobaud", .from_user = 4,
         .from_node = "33412", .from_net = kCircuitNet, .to_name = "Hayes Hound", .to_user = 19,
         .to_node = hub, .to_net = kCircuitNet, .age = ago(4, 15, 7), .subtype = kGeneralSub,
         .text = R"( HH> Whatever you pick, make sure it can do:
 HH>   - ZMODEM with resume (you'll thank me on a noisy line)

Seconded, and add "a host mode" to the list. I've run my board off my
terminal program's host mode more than once while the real BBS was being
repaired. Nothing fancy, but it answers the phone and takes uploads.

-- Lady Kilobaud
)"},
        {.title = "Stupid sysop trick #47", .from_name = "Old Iron", .from_user = 1, .from_node = "1100",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet, .age = ago(3, 6, 40),
         .subtype = kSysopSub,
         .text = R"(Stupid sysop trick #47: run the disk defragmenter on the BBS drive while
the board is up. At 2am. With a caller online.

Nobody got hurt, the caller got a free hour on the clock, and I learned
to put "net down" at the top of the batch file. Now share yours, so I'm
not the only one.

Old Iron
)"},
        {.title = "♥5Holiday♥0 greetings from the Attic", .from_name = "Pixel Witch", .from_user = 23,
         .from_node = "33412", .from_net = kCircuitNet, .to_name = "All", .to_node = "0",
         .to_net = kCircuitNet, .age = ago(2, 5, 12), .subtype = kGeneralSub,
         .text = R"(♥U  Season's greetings from the Neon Attic!

♥2                          *
♥A                         ▒▒▒
♥A                        ▒♥6o♥A▒▒▒
♥A                       ▒▒▒▒♥1o♥A▒▒
♥A                      ▒▒♥2o♥A▒▒▒▒▒♥6o
♥A                     ▒▒▒▒▒▒♥Bo♥A▒▒▒▒
♥A                    ▒♥1o♥A▒▒▒▒▒▒▒▒▒♥2o♥A▒
♥8                         ███

♥1  To every sysop who kept a board running this year on too little sleep
♥1  and too much coffee: thank you. See you all in the new year.

♥B                                               Pixel Witch <3
)"},
        {.title = "Mail stats for last month", .from_name = "Switchboard", .from_user = 1, .from_node = hub,
         .from_net = kCircuitNet, .to_name = "All Sysops", .to_node = "0", .to_net = kCircuitNet,
         .age = ago(2, 0, 3), .subtype = kSysopSub, .text = mail_stats_text()},
        {.title = "Weekend chat night", .from_name = "Lady Kilobaud", .from_user = 4, .from_node = "33412",
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet, .age = ago(1, 8, 2),
         .subtype = kGeneralSub,
         .text = R"(Chat night is back! Saturday from 9pm in the multi-node chat on the Neon
Attic (33412). Two lines, so if you get a busy signal, wait five minutes
and try again. Topic this week: "the first BBS you ever called". Bring
your best modem-noise impressions.

Lady Kilobaud
)"},
        {.title = "Wanted: old QWK readers", .from_name = "Captain Crosstalk", .from_user = 3,
         .from_node = "4010203", .from_net = kCircuitNet, .to_name = "All", .to_node = "0",
         .to_net = kCircuitNet, .age = ago(0, 20, 15), .subtype = kFilesSub,
         .text = R"(I'm putting together a disk of old offline mail readers for the Vault's
museum section. If you have an old QWK reader on a floppy in a drawer
somewhere (with its docs!), please upload it or netmail me. Shareware
and freeware only, please.

Captain Crosstalk
)"},
        {.title = "Re: Looking for a hub in the valley", .from_name = "Listkeeper", .from_user = 2,
         .from_node = "500", .from_net = kRetroLink, .to_name = "Baud Rat", .to_user = 1, .to_node = "12345",
         .to_net = kRetroLink, .age = ago(0, 6, 45), .subtype = kGeneralSub,
         .text = R"( BR> Anyone in the Stillwater or Redfern exchanges?

Dial Tone Central is in Redfern, so I'm a local call for you. Send me your
node info by netmail and I'll set you up as a CLIENT= here. Polling at any
hour is fine except 3-4am, while the board backs itself up.

Listkeeper
)"},
        {.title = "See you at the meet", .from_name = "Switchboard", .from_user = 1, .from_node = hub,
         .from_net = kCircuitNet, .to_name = "All", .to_node = "0", .to_net = kCircuitNet, .age = ago(0, 0, 40),
         .subtype = kGeneralSub,
         .text = R"(♥2Reminder:♥0 the spring sysop meet is this Saturday at noon, at the pizza
place across from the old phone exchange. Bring your stories, your spare
parts and your worst crash logs. The first round is on the hub.

If you can't make it, the hub stays up as usual.

Switchboard
)"},
    };
    return packet;
}

// Mail from the Lantern Room's users, waiting for the nodes it polls.
struct NodeMail {
    // The network's number, which build_tree turns into an index by taking one off, so it has to
    // be one of those in networks().
    std::int16_t network;
    // The node the packet is handed to, which need not be where its messages end up: the packets
    // for hub 1001 also carry mail for 1100 and 33412.
    std::uint32_t node;
    // First character of the packet's file name. Zipped packets of all networks are staged in one
    // directory, so among those the pair of letter and node must be unique, or one would overwrite
    // another.
    char letter;
    // When set, the packet becomes an entry of the node's archive instead of a loose file in the
    // packet directory.
    bool zipped;
    std::int64_t age;   // the packet's time, seconds before now
    std::vector<Message> messages;
};

// An outgoing message of the Lantern Room, to all or to one user.
Message outgoing(std::int16_t net, const char* from, std::uint32_t from_user, const char* title, const char* to,
                 std::uint32_t to_user, const char* to_node, std::int64_t age, const char* text) {
    // The board's own node in the two networks that waiting_mail() uses. The numbers repeat
    // own_node in networks() and must change with it.
    const std::uint32_t own = net == kRetroLink ? 12 : 2040;
    // The recipient decides the subtype: user 23 makes it private mail, while user 0, used with
    // "All" and node "0", makes it a post in the general sub.
    return {.title = title, .from_name = from, .from_user = from_user, .from_node = std::to_string(own),
            .from_net = net, .to_name = to, .to_user = to_user, .to_node = to_node, .to_net = net, .age = age,
            .subtype = to_user != 0 ? kPrivateMail : kGeneralSub, .text = text};
}

// Node 1001 shows all the forms together: packets P and X lie loose, while A and B share one
// archive. The four zipped packets here end up in three archives.
std::vector<NodeMail> waiting_mail() {
    return {
        {kCircuitNet, 1001, 'P', false, ago(0, 4),
         {outgoing(kCircuitNet, "Lamplighter", 1, "Re: Welcome aboard, Lantern Room!", "Switchboard", 1, "1001",
                   ago(0, 3), "Thanks for the quick setup! NET.1 is fixed, and the ping is on its way.\n\n"
                              "Lamplighter\n"),
          outgoing(kCircuitNet, "Wick", 14, "Re: Best terminal program?", "All", 0, "0", ago(0, 2, 30),
                   " HH> ZMODEM with resume (you'll thank me on a noisy line)\n\n"
                   "Can confirm. My line crackles whenever it rains, and resume has saved\n"
                   "me hours this month alone.\n\n-- Wick\n"),
          outgoing(kCircuitNet, "Candle Jack", 22, "Trade Wars league sign-up", "Captain Crosstalk", 3,
                   "4010203", ago(0, 1, 10),
                   "Count me in for the league! I play from the Lantern Room, trader name\n"
                   "\"Candle Jack\". Go easy on a rookie.\n")}},
        {kCircuitNet, 1001, 'A', true, ago(1),
         {outgoing(kCircuitNet, "Moth", 37, "Re: Echo rules reminder", "NC Desk", 1, "1", ago(1, 2),
                   "Quick question about rule 4: is a cursor-positioning ANSI still OK, as\n"
                   "long as it doesn't remap keys? I like to post small art now and then.\n\nMoth\n"),
          outgoing(kCircuitNet, "Lamplighter", 1, "Re: New CircuitNet logo - comments?", "Pixel Witch", 23,
                   "33412", ago(1, 1),
                   "Lovely work. It's my logon screen now, with credit to you of course.\n\n"
                   "Lamplighter\n")}},
        {kCircuitNet, 1001, 'B', true, ago(0, 20),
         {outgoing(kCircuitNet, "Wick", 14, "Re: Power outage Tuesday", "Old Iron", 1, "1100", ago(0, 21),
                   "Glad you're back. We got the same storm and lost the phone line for a\n"
                   "day instead. Ice is no friend of sysops.\n\n-- Wick\n")}},
        {kCircuitNet, 1001, 'X', false, ago(0, 0, 10),
         {outgoing(kCircuitNet, "Moth", 37, "Re: Weekend chat night", "All", 0, "0", ago(0, 0, 12),
                   "I'll be there, if my modem holds out.\n\nMoth\n")}},
        {kCircuitNet, 33412, 'P', false, ago(2, 1),
         {outgoing(kCircuitNet, "Lamplighter", 1, "Your ANSI gallery", "Pixel Witch", 23, "33412", ago(2, 2),
                   "Do you keep your older pieces somewhere my callers could browse? A\n"
                   "gallery door would be a hit here.\n\nLamplighter\n")}},
        {kCircuitNet, 4010203, 'P', true, ago(5, 3),
         {outgoing(kCircuitNet, "Lamplighter", 1, "File request: HUBSTAT3.ZIP", "Archivist", 1, "4010203",
                   ago(5, 4),
                   "The attachment didn't survive here (my mailer choked on it), so\n"
                   "please send HUBSTAT3.ZIP again when you get a moment. Thanks!\n\nLamplighter\n")}},
        {kRetroLink, 500, 'P', true, ago(1, 2),
         {outgoing(kRetroLink, "Wick", 14, "Re: 28.8 on a 386?", "Static Cling", 8, "500", ago(1, 3),
                   " SC> Get a card with a 16550\n\n"
                   "Did exactly that last year. Night and day, and no more lost characters\n"
                   "during uploads.\n\n-- Wick\n"),
          outgoing(kRetroLink, "Lamplighter", 1, "Node list received", "Listkeeper", 2, "500", ago(1, 2, 30),
                   "Issue 41 arrived and is installed. Our entry is right. Thanks!\n")}},
        {kRetroLink, 500, 'Q', false, ago(0, 3),
         {outgoing(kRetroLink, "Lamplighter", 1, "Re: Looking for a hub in the valley", "Baud Rat", 1,
                   "12345", ago(0, 3, 20),
                   "If Dial Tone Central fills up, the Lantern Room can take you too. We're\n"
                   "a local call from Stillwater.\n\nLamplighter\n")}},
        {kRetroLink, 12345, 'P', false, ago(6),
         {outgoing(kRetroLink, "Candle Jack", 22, "Door games on Basement Tapes?", "Baud Rat", 1, "12345",
                   ago(6, 1),
                   "Welcome to the net! Will you be running any door games? We're always\n"
                   "looking for more inter-BBS league boards.\n\nCandle Jack\n")}},
    };
}

// Lays down the directories and the host's own files first, then the waiting mail, then the demo
// packet. Nothing is undone on failure: an exception leaves what has been written so far in place.
void build_tree(const Tree& tree, std::int64_t now) {
    const std::vector<Network> nets = networks();

    const fs::path home = tree_path(kHomeDir);
    // The order matters, as SYSPATHS.CFG is written from this same list: the home directory must
    // come first and the network directory third.
    const std::vector<std::string> dirs = {
        kHomeDir, "C:\\VBBS\\DATA", kNetDir, "C:\\VBBS\\MSGS", "C:\\VBBS\\FILES",
        "C:\\VBBS\\DOORS", "C:\\VBBS\\TEXT", "C:\\VBBS\\TEMP", "C:\\VBBS\\LOGS", "C:\\VBBS\\SWAP",
    };
    // Creates even the directories that nothing is written into, so that every path named in
    // SYSPATHS.CFG exists.
    for (const std::string& dir : dirs) tree.dir(tree_path(dir));
    write_file(tree.file(home / "SYSPATHS.CFG"), syspaths_file(dirs));
    write_file(tree.file(home / "NETLOUPE.CFG"), settings_file());

    const fs::path net_dir = tree_path(kNetDir);
    write_file(tree.file(net_dir / "NET.0"), network_list_file(nets));
    for (const Network& net : nets) {
        write_file(tree.file(net_dir / ("NET." + std::to_string(net.number))), network_settings_file(net));
        // The packet directories are not in the list above; Tree::file creates each of them here,
        // before the mail is written.
        write_file(tree.file(tree_path(net.packet_dir) / "STATUS.NET"), status_file(net.status, now));
    }

    // Waiting mail: loose packets, and zipped ones staged in the host's
    // temporary directory first.
    const fs::path staging = tree_path("C:\\VBBS\\TEMP");
    // Collects what belongs in one archive while the mail is walked through. Its time becomes that
    // of its newest packet.
    struct Archive {
        fs::path path;
        std::int64_t time;
        std::vector<ZipEntry> entries;
    };
    std::vector<Archive> archives;
    for (const NodeMail& mail : waiting_mail()) {
        // An unknown network number makes at() throw, which stops the build with a message instead
        // of reading outside the list.
        const Network& net = nets.at(mail.network - 1);
        const fs::path packet_dir = tree_path(net.packet_dir);
        const std::string name = packet_file_name(mail.letter, mail.node);
        const fs::path path = tree.file(mail.zipped ? staging / name : packet_dir / name);
        // The packet's own time is passed as now, so the ages of its messages count back from
        // there: in the first packet, 4 hours old, a message of age 3 hours is dated 7 hours
        // before the demo's clock.
        write_packet(path, mail.messages, now - mail.age);
        if (!mail.zipped) {
            set_file_time(path, now - mail.age);
            continue;
        }
        // One archive for each node and network, named like a packet but with the letter Z:
        // Z0000001.001 for node 1001.
        const fs::path zip = tree.file(packet_dir / packet_file_name('Z', mail.node));
        // The path is enough to tell archives apart, since each network has a directory of its own
        // and the node is in the name.
        auto it = std::find_if(archives.begin(), archives.end(), [&](const Archive& a) { return a.path == zip; });
        // The insertion may move the vector's storage, so the iterator is taken anew from its
        // result. The time starts at 0 so that the maximum below takes over the first packet's
        // time.
        if (it == archives.end()) it = archives.insert(archives.end(), Archive{zip, 0, {}});
        it->entries.push_back({name, path, now - mail.age});
        // For node 1001, packets of 24 and 20 hours ago give the archive the later time, 20 hours
        // ago.
        it->time = std::max(it->time, now - mail.age);
    }
    // Archives are written only after all mail has been seen, because write_zip creates each one
    // whole and a second call for the same path would replace the first.
    for (const Archive& archive : archives) {
        write_zip(archive.path, archive.entries);
        set_file_time(archive.path, archive.time);
        // Only possible now that write_zip has read the staged packets and closed the archive.
        // Afterwards no packet staged by this build is left in the temporary directory.
        for (const ZipEntry& entry : archive.entries) fs::remove(entry.staged);
    }

    // Here the demo's clock itself is passed, so the ages in demo_packet() are counted from now.
    write_packet(tree.file(tree_path(kWorkDir) / "DEMO.PKT"), demo_packet(), now);
}

// A word for a POSIX shell: in single quotes, a quote inside written '\''.
std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    // Within single quotes a POSIX shell takes every other character literally, the backslashes of
    // C:\VBBS included, so only the quote itself needs work: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Returns the exit status so that main can end with it directly; 2 marks a wrong command line, as
// opposed to 1 for a build that failed.
int usage() {
    std::fprintf(stderr,
                 "usage: make_demo_tree [--force] [--now SECONDS] DIR\n"
                 "Builds a demo VBBS host tree in DIR (which must be empty or new, unless --force).\n"
                 "--force   build into a directory that is not empty (the tree's files are\n"
                 "          overwritten, nothing else is touched)\n"
                 "--now     the current time in seconds since 1970, for reproducible trees\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool force = false;
    // Optional rather than zero by default, because --now 0 is a valid request and must not be
    // replaced by the real time.
    std::optional<std::int64_t> now;
    std::optional<std::string> dir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--force") {
            force = true;
        } else if (arg == "--now" && i + 1 < argc) {
            char* end = nullptr;
            // Takes the next argument as the value and steps over it. When --now is the last
            // argument, this branch is not entered and the test for a leading dash below answers
            // with the usage text.
            now = std::strtoll(argv[++i], &end, 10);
            // Refuses trailing characters, as in 12x, and anything outside 0 to 0x7FFFFFFF, the
            // range of the 32-bit times in a packet. A number too large for strtoll comes back as
            // its maximum and is refused as well.
            if (*end != '\0' || *now < 0 || *now > 0x7FFFFFFF) return usage();
        } else if (arg.starts_with("-") || dir) {
            // Reached by an unknown option or a second directory. A directory whose name starts
            // with a dash can be given as ./-name.
            return usage();
        } else {
            dir = arg;
        }
    }
    if (!dir) return usage();
    if (!now) now = static_cast<std::int64_t>(std::time(nullptr));

    // Everything that can fail in the build reports by exception, from fail() as well as from the
    // filesystem library, so the single handler below covers it all.
    try {
        const fs::path root = *dir;
        if (fs::exists(root) && !fs::is_directory(root)) fail(root.string() + " is not a directory");
        // Checked before anything is created, so a refusal leaves the directory as it was. A root
        // that does not exist yet never gets as far as is_empty(), which would throw for it.
        if (fs::exists(root) && !fs::is_empty(root) && !force)
            fail(root.string() + " is not empty (use --force to build into it anyway)");
        // Makes the root with any missing parents. Tree::dir adds only one level at a time and
        // needs the root to be there.
        fs::create_directories(root);
        const Tree tree(root);
        build_tree(tree, *now);

        // Built from the tree's absolute root, so the printed commands still work after the cd
        // line has changed the directory.
        const fs::path drive = tree.root() / "C";
        // Lines a user can paste into a shell as they stand.
        std::printf("Demo host tree built in %s\n"
                    "  cd %s\n"
                    "  export VBBS=%s NETLOUPE_DRIVE_C=%s\n"
                    "  netloupe NETWORKID=1        # network mode; the host has networks 1 to 3\n"
                    "  netloupe %s   # file mode\n",
                    tree.root().c_str(), shell_quoted((drive / "WORK").string()).c_str(),
                    shell_quoted(kHomeDir).c_str(), shell_quoted(drive.string()).c_str(),
                    shell_quoted(std::string(kWorkDir) + "\\DEMO.PKT").c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_demo_tree: %s\n", e.what());
        return 1;
    }
    return 0;
}
