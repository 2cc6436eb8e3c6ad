// Hostile packets through every screen: whatever escape sequences and control
// bytes a packet's fields and texts (or a node archive's entry names) hold,
// the bytes netloupe writes to its terminal hold no sequence that a harmless
// packet would not cause. No OSC, DCS, APC, PM or SOS string, no C1 control,
// and no mode set, reset or report of the packet's own reaches the terminal.
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <vector>

#include "e2e/e2e_test.h"
#include "packet/little_endian.h"

namespace {

// What a terminal would do with bytes it is sent, had they come from a packet.
const std::vector<std::string> kPayloads = {
    "\x1b]0;title set\x07",                      // OSC: window title
    "\x1b]52;c;Y2xpcGJvYXJk\x07",                // OSC 52: the clipboard
    "\x1b]8;;http://example.invalid\x1b\\",      // OSC 8: a hyperlink
    "\x1bP+q544e\x1b\\",                         // DCS: a terminfo query
    "\x1b_application\x1b\\",                    // APC
    "\x1b^privacy\x1b\\",                        // PM
    "\x1bXstring\x1b\\",                         // SOS
    "\x9b" "2J\x9d" "0;c1\x9c",                  // C1 controls as bytes
    "\xc2\x9b" "31m\xc2\x90q\xc2\x9c",           // C1 controls in UTF-8
    "\x1b[?1049h\x1b[?1000h\x1b[?2004h\x1b[4h",  // mode sets: screen, mouse, paste, insert
    "\x1b[?25l\x1b[?5h\x1b[?7l\x1b[20h",         // cursor, reverse screen, wrap, newline mode
    "\x1b" "c\x1b[!p\x1b#8",                     // resets and the alignment test
    "\x1b[6n\x1b[c\x1b[>c\x1b[21t\x1b[14t",      // reports
    "\x1b[5i\x1b[1;999r\x1b(0\x0e\x07",          // printer, margins, character sets, bell
};

// A harmless twin of a payload: as many plain letters.
std::string harmless(const std::string& payload) { return std::string(payload.size(), 'w'); }

// One message per payload: it fills every field of the header and a line of
// the text, which holds all the payloads as well.
PacketBuilder packet_of(bool hostile) {
    PacketBuilder packet;
    std::string all;
    for (const std::string& p : kPayloads) all += (hostile ? p : harmless(p)) + " and text\r\n";
    for (std::size_t i = 0; i < kPayloads.size(); ++i) {
        const std::string p = hostile ? kPayloads[i] : harmless(kPayloads[i]);
        packet.add({.to_user = static_cast<std::uint32_t>(i),
                    .file_size = 100,
                    .file_name = p.substr(0, 12),
                    .subtype = 1,
                    .date_text = p.substr(0, 40),
                    .title = ("x " + p).substr(0, 64),
                    .from_name = p.substr(0, 40),
                    .from_node = p.substr(0, 80),
                    .to_name = p.substr(0, 40),
                    .to_node = p.substr(0, 80),
                    .text = "Message text\r\n" + p + "\r\n" + all + std::string(40, '.') + "\r\n"});
    }
    return packet;
}

// The sequences and control bytes in what was written to the terminal, each
// by its kind. Cursor moves, erases, scrolls and colours (plain numbers and a
// final byte of those) are the presenter's drawing vocabulary whatever their
// numbers, and are left out; every other kind must also come from a harmless
// run. What no packet may ever cause is listed apart.
struct OutputKinds {
    std::set<std::string> kinds;
    std::set<std::string> forbidden;
};

OutputKinds kinds_of(const std::string& out) {
    OutputKinds result;
    const std::string drawing_finals = "HfABCDEFGdeaj`mrXSTJKLM@P";
    for (std::size_t i = 0; i < out.size();) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1b && i + 1 < out.size()) {
            const char c = out[i + 1];
            if (c == '[') {
                std::size_t j = i + 2;
                std::string parameters, intermediates;
                while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3f) parameters += out[j++];
                while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2f) intermediates += out[j++];
                const char final_byte = j < out.size() ? out[j] : '?';
                const bool plain_numbers = parameters.find_first_not_of("0123456789;") == std::string::npos;
                if (!(plain_numbers && intermediates.empty() && drawing_finals.find(final_byte) != std::string::npos))
                    result.kinds.insert("CSI " + parameters + intermediates + final_byte);
                i = j + 1;
            } else if (c == ']' || c == 'P' || c == '_' || c == '^' || c == 'X') {
                result.forbidden.insert(std::string("string introducer ESC ") + c);
                i += 2;
            } else if (c == '(' || c == ')' || c == '*' || c == '+') {
                result.kinds.insert(std::string("ESC ") + c + (i + 2 < out.size() ? out[i + 2] : '?'));
                i += 3;
            } else {
                result.kinds.insert(std::string("ESC ") + c);
                i += 2;
            }
        } else if (b < 0x20 || b == 0x7f) {
            result.kinds.insert("control " + std::to_string(b));
            ++i;
        } else if (b < 0x80) {
            ++i;
        } else {
            // UTF-8: a C1 control, or no character at all, is never a glyph.
            const std::size_t length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc2 ? 2 : 0;
            std::uint32_t code = length == 2 ? b & 0x1f : length == 3 ? b & 0x0f : b & 0x07;
            bool valid = length != 0 && i + length <= out.size();
            for (std::size_t k = 1; valid && k < length; ++k) {
                const auto next = static_cast<unsigned char>(out[i + k]);
                valid = (next & 0xc0) == 0x80;
                code = code << 6 | (next & 0x3f);
            }
            if (!valid) {
                result.forbidden.insert("byte " + std::to_string(b) + " that is no UTF-8");
                ++i;
                continue;
            }
            if (code >= 0x80 && code <= 0x9f) result.forbidden.insert("C1 control " + std::to_string(code));
            i += length;
        }
    }
    return result;
}

// The kinds the hostile run has beyond the harmless one, and what it must never have.
void expect_nothing_beyond(const OutputKinds& harmless_run, const OutputKinds& hostile_run) {
    EXPECT_TRUE(harmless_run.forbidden.empty()) << ::testing::PrintToString(harmless_run.forbidden);
    EXPECT_TRUE(hostile_run.forbidden.empty()) << ::testing::PrintToString(hostile_run.forbidden);
    std::vector<std::string> beyond;
    std::set_difference(hostile_run.kinds.begin(), hostile_run.kinds.end(), harmless_run.kinds.begin(),
                        harmless_run.kinds.end(), std::back_inserter(beyond));
    EXPECT_TRUE(beyond.empty()) << "sent only for the hostile packet: " << ::testing::PrintToString(beyond);
}

// Reads the terminal until the program has written nothing for a while: a
// hostile header may overwrite the panel's own texts, so the viewer's screens
// are not told by them. (A lone Esc must also not run into the next key.)
void settle(VtermTerminal& t) {
    std::size_t seen = t.output().size();
    auto quiet_since = std::chrono::steady_clock::now();
    t.wait_until(
        [&] {
            const auto now = std::chrono::steady_clock::now();
            if (t.output().size() != seen) {
                seen = t.output().size();
                quiet_since = now;
            }
            return now - quiet_since >= std::chrono::milliseconds(150);
        },
        10000);
}

// Through the viewer (every message, a page down), help, the lister
// (shifted), the search, goto, find and extract boxes, and a redraw.
void view_every_screen(VtermTerminal& t, std::size_t messages) {
    ASSERT_TRUE(t.wait_for_text("Press ? for help...")) << dump(t);
    settle(t);
    t.send(kPageDown);
    for (std::size_t k = 2; k <= messages; ++k) {
        t.send(kRight);
        settle(t);
    }
    t.send(kHome);
    settle(t);

    t.send("?");
    ASSERT_TRUE(t.wait_for_text("(Press a key)")) << dump(t);
    t.send(" ");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("(Press a key)") == std::string::npos; })) << dump(t);

    t.send("L");
    ASSERT_TRUE(t.wait_for_text("Message Lister")) << dump(t);
    for (int i = 0; i < 12; ++i) t.send(kRight);
    t.send(kDown);
    t.send(kDown);
    settle(t);
    t.send(kEsc);
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Message Lister") == std::string::npos; })) << dump(t);
    settle(t);

    t.send("S");
    ASSERT_TRUE(t.wait_for_text("Choose search field:")) << dump(t);
    t.send("\r");
    ASSERT_TRUE(t.wait_for_text("search string")) << dump(t);
    t.send("x\r");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("search string") == std::string::npos; })) << dump(t);
    settle(t);

    t.send("G");
    ASSERT_TRUE(t.wait_for_text("Goto message number:")) << dump(t);
    t.send("3\r");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Goto message") == std::string::npos; })) << dump(t);
    settle(t);

    t.send("/");
    ASSERT_TRUE(t.wait_for_text("Find text (regular expression):")) << dump(t);
    t.send("text\r");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Find text") == std::string::npos; })) << dump(t);
    t.send("n");
    settle(t);

    t.send("X");
    ASSERT_TRUE(t.wait_for_text("Enter filename:")) << dump(t);
    t.send("OUT.TXT\r");
    ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Enter filename:") == std::string::npos; })) << dump(t);
    settle(t);

    t.send("\x0c");   // Ctrl-L: the whole screen again
    settle(t);
    t.send(kEsc);
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
}

TEST(HostileOutput, PacketFieldsAndTextsReachTheTerminalOnlyAsGlyphs) {
    OutputKinds runs[2];
    for (bool hostile : {false, true}) {
        SCOPED_TRACE(hostile ? "hostile packet" : "harmless packet");
        DemoHost host;
        const PacketBuilder packet = packet_of(hostile);
        write_bytes((host.work() / "HOSTILE.PKT").string(), packet.bytes());
        VtermTerminal t;
        ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\HOSTILE.PKT"}, host.environment(), host.work().string())) << t.error();
        ASSERT_NO_FATAL_FAILURE(view_every_screen(t, packet.records().size()));
        runs[hostile] = kinds_of(t.output());
        // The terminal kept its ordinary screen and modes throughout.
        EXPECT_FALSE(t.screen().alternate_screen_used());
        EXPECT_TRUE(t.in_normal_mode());
    }
    expect_nothing_beyond(runs[0], runs[1]);
}

// The node and packet choosers of network mode, with archive entries whose
// names start with an escape byte and a C1 byte (the letter of a packet's
// name is taken as stored).
TEST(HostileOutput, ArchiveEntryNamesReachTheChoosersOnlyAsGlyphs) {
    OutputKinds runs[2];
    for (bool hostile : {false, true}) {
        SCOPED_TRACE(hostile ? "hostile names" : "harmless names");
        DemoHost host;
        const fs::path archive = host.drive_c() / "VBBS" / "NET" / "CIRCUIT" / "Z0000001.001";
        int code = 0;
        zip_t* zip = zip_open(archive.c_str(), 0, &code);
        ASSERT_NE(zip, nullptr);
        for (const char* name : {"\x1b" "0000001.001", "\x9b" "0000001.001"}) {
            const std::string stored = hostile ? name : std::string(name[0] == '\x1b' ? "Q" : "R") + (name + 1);
            zip_source_t* source = zip_source_buffer(zip, "x", 1, 0);
            ASSERT_GE(zip_file_add(zip, stored.c_str(), source, ZIP_FL_ENC_RAW), 0);
        }
        ASSERT_EQ(zip_close(zip), 0);

        VtermTerminal t;
        ASSERT_TRUE(t.run({kNetloupe, "NETWORKID=1"}, host.environment(), host.work().string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
        t.send(kDown);
        t.send("\x1b[A");
        t.send("\r");
        ASSERT_TRUE(t.wait_for_text("Packets for 1001")) << dump(t);
        for (int i = 0; i < 4; ++i) t.send(kDown);
        settle(t);
        t.send(kEsc);
        ASSERT_TRUE(t.wait_until([&] { return t.screen_text().find("Packets for 1001") == std::string::npos; }))
            << dump(t);
        ASSERT_TRUE(t.wait_for_text("Choose a node")) << dump(t);
        settle(t);
        t.send(kEsc);
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
        runs[hostile] = kinds_of(t.output());
    }
    expect_nothing_beyond(runs[0], runs[1]);
}

}  // namespace
