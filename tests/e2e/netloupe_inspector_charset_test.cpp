// The command line on a terminal whose locale is not UTF-8: --show, --list
// and the deletion's lines write the locale's own character set, as the
// viewer shows it there, so that no byte of a packet reaches an 8-bit
// terminal as a C1 control (0x9B is CSI) or any other control. Into a pipe
// they write UTF-8 whatever the locale.
#include <locale.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"

namespace {

bool locale_installed(const char* name) {
    const locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0));
    if (loc == static_cast<locale_t>(0)) return false;
    freelocale(loc);
    return true;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> env = e2e::default_environment();
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
        env.push_back(change);
    }
    return env;
}

// Every byte value in the text, every one but NUL (which ends them) in the
// header's texts, and the byte sequence that made a real terminal type a
// cursor report (0xBE is U+255B, E2 95 9B in UTF-8, and 0x9B is CSI there).
PacketBuilder every_byte_packet() {
    PacketBuilder packet;
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    for (int part = 0; part < 8; ++part) {
        std::string bytes = all.substr(static_cast<std::size_t>(part) * 32, 32);
        std::erase(bytes, '\0');
        packet.add({.date_text = bytes, .title = bytes, .from_name = bytes, .from_node = bytes,
                    .to_name = bytes, .to_node = bytes, .text = "a\xbe" "6n\r\n" + all + "\r\n" + bytes});
    }
    packet.add({.title = "Gr\x81\xe1" "e", .text = "Gr\x81\xe1" "e\r\n"});
    return packet;
}

// What in the bytes written to the terminal would act on an 8-bit terminal:
// a C1 byte, a control other than the line end and the listing's tab, an escape that does not open
// an SGR sequence of the program's own (digits and semicolons, then m), or
// with `ascii_only` any byte above 0x7F.
std::vector<std::string> acting_bytes(const std::string& out, bool ascii_only) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<unsigned char>(out[i]);
        if (b == 0x1B) {
            std::size_t j = i + 1;
            if (j < out.size() && out[j] == '[') {
                ++j;
                while (j < out.size() && ((out[j] >= '0' && out[j] <= '9') || out[j] == ';')) ++j;
                if (j < out.size() && out[j] == 'm') {
                    i = j;
                    continue;
                }
            }
            found.push_back("an escape at " + std::to_string(i) + ": " + out.substr(i, 8));
        } else if ((b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F) {
            found.push_back("control " + std::to_string(b) + " at " + std::to_string(i));
        } else if (b >= 0x80 && b < 0xA0) {
            found.push_back("C1 byte " + std::to_string(b) + " at " + std::to_string(i));
        } else if (b >= 0x80 && ascii_only) {
            found.push_back("byte " + std::to_string(b) + " at " + std::to_string(i));
        }
    }
    return found;
}

// What a command writes into a pipe (not a terminal), under `locale`.
std::string piped_output(const std::string& locale, const std::string& arguments) {
    const std::string command = "LANG=" + locale + " LC_ALL=" + locale + " " + kNetloupe + " " + arguments;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return "(no pipe)";
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
    return out;
}

TEST(InspectorCharset, NoByteOfAPacketActsOnATerminalOfAnotherCharacterSet) {
    const char* kLatin1 = "en_US.ISO-8859-1";
    if (!locale_installed(kLatin1))
        GTEST_SKIP() << "the locale " << kLatin1 << " is not installed (scripts/install-deps.sh makes it)";
    TempDir dir;
    const PacketBuilder packet = every_byte_packet();
    const std::string path = dir.file("EVERY.PKT");
    write_bytes(path, packet.bytes());
    const Bytes before = read_bytes(path);
    const std::string last = std::to_string(packet.records().size());

    struct Locale {
        const char* name;
        std::vector<std::string> environment;
        bool ascii_only;
        const char* greeting;   // the last message's title as the terminal shows it
    };
    const Locale locales[] = {
        {"ISO-8859-1", {std::string("LANG=") + kLatin1, std::string("LC_ALL=") + kLatin1}, false, "Gr\u00fc\u00dfe"},
        {"C", {"LANG=C", "LC_ALL=C"}, true, "Gruse"},
    };
    const std::vector<std::vector<std::string>> requests = {
        {"--show", "1"}, {"--show", "2"}, {"--show", "5"}, {"--show", "8", "--plain"}, {"--list"},
        {"--list", "--json"}, {"--delete-matching", "title=.", "--dry-run"},
        {"--delete", "1-" + last, "--dry-run", "--json"}, {"--find", "."}, {"--find", ".", "--json"},
        {"--check"},
    };
    for (const Locale& locale : locales) {
        for (const std::vector<std::string>& request : requests) {
            std::vector<std::string> argv = {kNetloupe};
            argv.insert(argv.end(), request.begin(), request.end());
            argv.push_back(path);
            SCOPED_TRACE(std::string(locale.name) + ": " + testing::PrintToString(request));
            VtermTerminal t;
            t.set_latin1(!locale.ascii_only);
            ASSERT_TRUE(t.run(argv, environment_with(locale.environment))) << t.error();
            EXPECT_EQ(t.wait_exit(), 0) << dump(t);
            EXPECT_NE(t.output().size(), 0u);
            EXPECT_EQ(acting_bytes(t.output(), locale.ascii_only), std::vector<std::string>{});
            EXPECT_TRUE(t.in_normal_mode());
        }
        VtermTerminal t;
        t.set_latin1(!locale.ascii_only);
        ASSERT_TRUE(t.run({kNetloupe, "--show", std::to_string(packet.records().size()), path},
                          environment_with(locale.environment)))
            << t.error();
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
        EXPECT_EQ(t.row_text(0), std::string("Title     : ") + locale.greeting)
            << dump(t);
    }
    EXPECT_EQ(read_bytes(path), before) << "dry runs and listings write nothing";

    // Into a pipe the texts are UTF-8, whatever the locale.
    for (const std::string arguments : {"--show 9 ", "--list ", "--find . "}) {
        const std::string utf8 = piped_output("C.UTF-8", arguments + path);
        EXPECT_NE(utf8.find("Gr\u00fc\u00dfe"), std::string::npos) << utf8;
        EXPECT_EQ(piped_output(kLatin1, arguments + path), utf8);
        EXPECT_EQ(piped_output("C", arguments + path), utf8);
    }
}

}  // namespace
