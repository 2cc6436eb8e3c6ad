// What `netloupe --show N` prints of a message: the header lines as the
// extract writes them, their names and title as the header panel shows them
// (without colour codes), then the text laid out as the viewer lays it out, row
// by row, each character as its entry in the style's glyphs (UTF-8 unless the
// terminal's character set is another). Colour codes and ANSI sequences act on the cells as on the
// screen; only the cells' glyphs, and with colours SGR made from their
// attributes, are printed, never a byte of the packet as it stands.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "packet/message_record.h"
#include "packet/network_table.h"
#include "platform/terminal/cell_text.h"
#include "text/control_lines.h"

namespace cli {

// The text is laid out for the screen messages are written for.
constexpr int kPrintColumns = 80;

// Each line ends with a line break (LF). The text is laid out with or
// without its control lines as `control` says.
std::string printed_message(const packet::MessageHeader& header, const packet::AddressBlock& address,
                            std::span<const std::uint8_t> text, const packet::NetworkTable& networks,
                            const platform::CellTextStyle& style,
                            text::ControlLines control = text::ControlLines::shown);

}  // namespace cli
