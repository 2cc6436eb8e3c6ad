// The entry's command line, start-up order and exit, on a headless screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli/network_argument.h"
#include "host/config.h"
#include "app/run_sequence.h"
#include "host/day_number.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// Opening with std::ios::binary and no append flag replaces an existing file. An empty vector
// makes an empty file, which is how HostTree creates STATUS.NET.
void write_file(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Pads with blanks on the right and cuts text longer than width, adding no closing zero. A
// 16-character folder name in a width of 40 is followed by 24 blanks.
std::vector<unsigned char> field(const std::string& text, std::size_t width) {
    std::vector<unsigned char> out(width, ' ');
    for (std::size_t i = 0; i < text.size() && i < width; ++i) out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

// A minimal host: SYSPATHS.CFG naming the folder for both paths, a settings
// file, a NET.0 of two networks and their settings, each with node 12345.
class HostTree {
public:
    HostTree() {
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array
        // and not a string literal.
        char pattern[] = "/tmp/nlrunXXXXXX";
        dir_ = mkdtemp(pattern);
        std::vector<unsigned char> paths = field(dir_, 40);
        auto rest = field("", 40);
        paths.insert(paths.end(), rest.begin(), rest.end());
        auto net = field(dir_, 40);
        paths.insert(paths.end(), net.begin(), net.end());
        // The two folder fields now stand at offsets 0 and 80 with a blank field between them, 120
        // bytes in total. The resize fills the rest of the 360-byte record with zeros.
        paths.resize(360, 0);
        write_file(dir_ / "SYSPATHS.CFG", paths);

        std::vector<unsigned char> cfg(166, 0);
        cfg[2] = 50;   // buffer_lines
        write_file(dir_ / "NETLOUPE.CFG", cfg);

        std::vector<unsigned char> net0;
        for (const char* name : {"ALPHANET", "BETANET"}) {
            std::vector<unsigned char> record(16, 0);
            auto text = field(name, 12);
            // Names are stored coded. 'A' (0x41) becomes 0x41 ^ 0x93 = 0xD2, plus 22 = 0xE8. The
            // padding blanks are coded as well, to 0xC9, and bytes 0 to 3 of the record stay zero.
            for (int i = 0; i < 12; ++i) record[4 + i] = static_cast<unsigned char>((text[i] ^ 0x93) + 22);
            net0.insert(net0.end(), record.begin(), record.end());
        }
        write_file(dir_ / "NET.0", net0);
        // Both networks keep their packets and STATUS.NET in the folder too.
        for (const char* name : {"NET.1", "NET.2"}) {
            // Both files give the same folder and node, so a packet named P0000012.345 is found
            // whichever network a test picks.
            const std::string text = "NETDIR=" + dir_.string() + "\r\nSERVER=12345\r\n";
            write_file(dir_ / name, std::vector<unsigned char>(text.begin(), text.end()));
        }
        write_file(dir_ / "STATUS.NET", {});
        setenv("VBBS", dir_.c_str(), 1);
        // The old directory must be noted before the change, as the destructor returns to it.
        // Working inside the tree lets the tests pass relative packet paths.
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    ~HostTree() {
        // Leave the tree before removing it, or the process would be left in a deleted directory
        // and later relative paths would fail.
        fs::current_path(old_cwd_);
        unsetenv("VBBS");
        fs::remove_all(dir_);
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
    fs::path old_cwd_;
};

class RunSequenceTest : public ScreenTest {
protected:
    int run(std::vector<const char*> args) {
        args.insert(args.begin(), "netloupe");
        const app::RunEnd end = app::run_netloupe(static_cast<int>(args.size()), args.data());
        after_screen = end.after_screen;
        return end.status;
    }
    std::string after_screen;   // the line for standard error of the last run
    bool screen_has(const std::string& text) { return console->text().find(text) != std::string::npos; }
};

TEST_F(RunSequenceTest, WithoutArgumentPrintsUsageAndReadsNoConfiguration) {
    unsetenv("VBBS");   // no host at all: nothing may be looked for
    EXPECT_EQ(run({}), 255);
    EXPECT_TRUE(screen_has("Usage:\nNETLOUPE filename.ext (to view filename.ext)\n\nor\n\n"
                           "NETLOUPE NETWORKID=x (to pick a packet in network x to view)\n"));
    EXPECT_NE(console->cursor_shape(), platform::CursorShape::hidden);
}

TEST(NetworkArgument, PrefixAndNumber) {
    struct Case { const char* argument; bool is_network; long number; };
    const Case cases[] = {
        {"NETWORKID=2", true, 2},   {"networkid=2", true, 2},     {"NetworkId=2x", true, 2},
        {"NETWORKID=", true, 0},    {"NETWORKID= +7", true, 7},   {"NETWORKID=-3", true, -3},
        {"NETWORKID=99999999999999999999", true, -1},  // too large: refused, never wrapped
        {"NETWORKIDS", false, 0},   {"NETWORK", false, 0},        {"packet.pkt", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        EXPECT_EQ(cli::is_network_argument(c.argument), c.is_network);
        if (c.is_network) {
            EXPECT_EQ(cli::parse_network_number(c.argument + 10), c.number);
        }
    }
}

TEST_F(RunSequenceTest, NetworkNumberOutsideTheTableIsRefused) {
    HostTree host;
    for (const char* argument : {"NETWORKID=", "NETWORKID=0", "NETWORKID=3", "NETWORKID=-1",
                                 "NETWORKID=65538", "NETWORKID=99999999999999999999"}) {
        SCOPED_TRACE(argument);
        reset_screen(80, 25);
        console->add_keys({' '});
        EXPECT_EQ(run({argument}), 255);
        EXPECT_TRUE(screen_has("Bad NETWORKID="));
        EXPECT_EQ(console->keys_left(), 0u);
        // The line after the screen names the value given and what the host has.
        EXPECT_EQ(after_screen, "netloupe: " + std::string(argument) +
                                    " names no network of this host; its networks: NETWORKID=1 (ALPHANET), "
                                    "NETWORKID=2 (BETANET)");
    }
    packet::NetworkTable none;
    none.names = {"DIRECTmail"};
    EXPECT_EQ(app::bad_network_line("networkid=1", none),
              "netloupe: networkid=1 names no network of this host; NET.0 names none");
}

TEST_F(RunSequenceTest, NetworkNumberInsideTheTableStartsNetworkMode) {
    HostTree host;
    for (const char* argument : {"NETWORKID=1", "networkid=2", "NETWORKID=2x"}) {
        SCOPED_TRACE(argument);
        reset_screen(80, 25);
        console->add_keys({27});
        EXPECT_EQ(run({argument}), 0);
        EXPECT_FALSE(screen_has("Bad NETWORKID="));
        EXPECT_EQ(after_screen, "");
        EXPECT_TRUE(screen_has("NETLOUPE version 2.0"));
        EXPECT_EQ(console->cursor_shape(), platform::CursorShape::normal);
    }
}

TEST_F(RunSequenceTest, NetworkModeOpensTheChosenPacketInTheViewer) {
    HostTree host;
    PacketBuilder packet;
    packet.add(TestMessage{});
    write_file(host.dir() / "P0000012.345", packet.bytes());
    // The node, its packet, Del on the one message, Esc and Y to save it
    // without it; Esc from the packet list and from the node list.
    console->add_keys({13, 13, -83, 27, 'Y', 27, 27});
    EXPECT_EQ(run({"NETWORKID=2"}), 0) << console->text();
    // Saving without the one message leaves an empty file, not a missing one: file_size would
    // throw if the packet had been deleted.
    EXPECT_EQ(fs::file_size(host.dir() / "P0000012.345"), 0u);
    EXPECT_TRUE(screen_has("NETLOUPE version 2.0"));
}

TEST_F(RunSequenceTest, AnyOtherArgumentIsAPacketPath) {
    HostTree host;
    console->add_keys({' '});
    // Without the '=' the word is no network argument, so it is tried as a file name in the tree,
    // where no such file exists.
    EXPECT_EQ(run({"NETWORKIDS"}), 255);
    EXPECT_TRUE(screen_has("Can't access NETWORKIDS"));
}

TEST_F(RunSequenceTest, LongPacketPathIsUsedWhole) {
    HostTree host;
    // "queue" has 5 characters and each "/deeper" adds 7, so the loop stops at 152. The packet
    // name brings the path to 165, and a cut anywhere would make the open fail.
    std::string path = "queue";
    while (path.size() < 150) path += "/deeper";
    fs::create_directories(host.dir() / path);
    path += "/P0000012.345";
    PacketBuilder packet;
    packet.add(TestMessage{});
    write_file(host.dir() / path, packet.bytes());
    console->add_keys({27});   // leave the viewer at once
    EXPECT_EQ(run({path.c_str()}), 0) << console->text();
    EXPECT_FALSE(screen_has("Can't access"));
}

// A damaged packet opens and is viewed as any other; once the program has
// ended, one line names it and its first defect. A sound one leaves none.
TEST_F(RunSequenceTest, ADamagedPacketIsNamedAfterTheScreen) {
    HostTree host;
    const TestMessage cut{.text = "abc", .text_length = 20};
    PacketBuilder damaged;
    damaged.add(TestMessage{}).add(cut);
    write_file(host.dir() / "DAMAGED.PKT", damaged.bytes());
    PacketBuilder sound;
    sound.add(TestMessage{});
    write_file(host.dir() / "SOUND.PKT", sound.bytes());

    console->add_keys({27});
    EXPECT_EQ(run({"DAMAGED.PKT"}), 0) << console->text();
    EXPECT_TRUE(screen_has("NETLOUPE version 2.0"));
    EXPECT_EQ(after_screen, "netloupe: DAMAGED.PKT is damaged: message 2 at byte " +
                                std::to_string(damaged.records()[1].text_start) +
                                ": text runs past the end of the file (1 defect)");

    reset_screen(80, 25);
    console->add_keys({27});
    EXPECT_EQ(run({"SOUND.PKT"}), 0);
    EXPECT_EQ(after_screen, "");
}

TEST_F(RunSequenceTest, FileModeNeedsEveryConfigurationFile) {
    for (const char* missing : {"SYSPATHS.CFG", "NETLOUPE.CFG", "NET.0"}) {
        SCOPED_TRACE(missing);
        HostTree host;
        fs::remove(host.dir() / missing);
        reset_screen(80, 25);
        console->add_keys({' '});
        EXPECT_EQ(run({"missing.pkt"}), 255);
        EXPECT_FALSE(screen_has("Can't access missing.pkt"));   // stopped before the packet
        EXPECT_TRUE(screen_has(std::string(missing) == "NETLOUPE.CFG"
                                   ? "Bad or missing NETLOUPE.CFG - run NLCONF"
                                   : std::string("Can't open ")));
        // Only a host that is not there at all has a word after the screen.
        if (std::string(missing) == "SYSPATHS.CFG")
            EXPECT_EQ(after_screen, host::no_host_line());
        else
            EXPECT_EQ(after_screen, "");
    }
}

// Without VBBS and without SYSPATHS.CFG in the current directory: the box as
// for any missing file, then one line that says how to name the host.
TEST_F(RunSequenceTest, WithoutAHostTheLineAfterTheScreenSaysHowToNameOne) {
    HostTree host;
    fs::remove(host.dir() / "SYSPATHS.CFG");
    unsetenv("VBBS");
    console->add_keys({' '});
    EXPECT_EQ(run({"P0000012.345"}), 255);
    EXPECT_TRUE(screen_has("Can't open SYSPATHS.CFG")) << console->text();
    const std::string line = host::no_host_line();
    EXPECT_EQ(after_screen, line);
    for (const char* word : {"VBBS='C:\\VBBS'", "NETLOUPE_DRIVE_C=", "netloupe(1)"})
        EXPECT_NE(line.find(word), std::string::npos) << word;
    EXPECT_EQ(line.find('\n'), std::string::npos);

    // With VBBS set, where it led.
    setenv("VBBS", "C:\\NOWHERE", 1);
    const std::string named = host::no_host_line();
    EXPECT_EQ(named.rfind("netloupe: VBBS=C:\\NOWHERE names no host", 0), 0u) << named;
    EXPECT_NE(named.find("/NOWHERE/SYSPATHS.CFG"), std::string::npos) << named;
}

// A node's archive named as the packet is refused as a packet that cannot be
// opened is; named as ARCHIVE:ENTRY its entry is unpacked here, viewed, and
// put back after a save, as network mode does with a zipped packet.
TEST_F(RunSequenceTest, AnArchiveIsNoPacketButItsEntryIsViewedAndPutBack) {
    HostTree host;
    PacketBuilder packet;
    packet.add({.title = "First"}).add({.title = "Second"});
    const Bytes bytes = packet.bytes();
    const std::string archive = (host.dir() / "Z0000012.345").string();
    make_zip(archive, {{"P0000012.345", std::string(bytes.begin(), bytes.end()), 794581508},
                       {"OTHER.TXT", "left alone", 794581600}});
    const std::vector<ZipEntryState> before = zip_contents(archive);
    const Bytes archive_bytes = read_bytes(archive);

    console->add_keys({' '});
    EXPECT_EQ(run({archive.c_str()}), 255);
    EXPECT_TRUE(screen_has("An error has occured:")) << console->text();
    const std::string refusal = archive + " is a zip archive; name a packet in it as ARCHIVE:ENTRY";
    std::string shown;   // the box's lines joined: the text is wider than the screen
    for (int row = 0; row < 25; ++row) {
        const std::string line = console->line(row);
        const std::size_t left = line.find("│"), right = line.rfind("│");
        if (left != std::string::npos && right > left) shown += line.substr(left + 3, right - left - 3);
    }
    EXPECT_NE(shown.find(refusal), std::string::npos) << console->text();
    EXPECT_EQ(read_bytes(archive), archive_bytes);

    // The entry's name taken here already: nothing is unpacked or touched.
    const fs::path copy = host.dir() / "p0000012.345";
    write_text(copy.string(), "mine");
    reset_screen(80, 25);
    console->add_keys({' '});
    const std::string entry = archive + ":p0000012.345";
    EXPECT_EQ(run({entry.c_str()}), 255);
    EXPECT_TRUE(screen_has("Error: there is already a file named p0000012.345 in the")) << console->text();
    EXPECT_EQ(read_text(copy.string()), "mine");
    EXPECT_EQ(read_bytes(archive), archive_bytes);
    fs::remove(copy);

    reset_screen(80, 25);
    console->add_keys({-83, 27, 'Y'});   // Del on the first message, leave, save
    EXPECT_EQ(run({entry.c_str()}), 0) << console->text();
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 2u);
    const Bytes second = packet.record_bytes(1);
    EXPECT_EQ(after[0].name, "P0000012.345") << "the entry keeps its name";
    EXPECT_EQ(after[0].content, std::string(second.begin(), second.end()));
    EXPECT_EQ(after[1], before[1]);
    EXPECT_FALSE(fs::exists(copy)) << "the unpacked copy is removed";
}

TEST(DayNumber, GregorianCount) {
    EXPECT_EQ(host::day_number(1995, 3, 7), 728359);
    EXPECT_EQ(host::day_number(1, 1, 1), 1);
    EXPECT_EQ(host::day_number(95, 3, 17) - host::day_number(95, 3, 7), 10);
    EXPECT_EQ(host::day_number(95, 3, 1) - host::day_number(95, 2, 28), 1);
    EXPECT_EQ(host::day_number(96, 3, 1) - host::day_number(96, 2, 28), 2);
    EXPECT_EQ(host::day_number(100, 3, 1) - host::day_number(100, 2, 28), 1);
    EXPECT_EQ(host::day_number(2000, 3, 1) - host::day_number(2000, 2, 28), 2);
}

}  // namespace
