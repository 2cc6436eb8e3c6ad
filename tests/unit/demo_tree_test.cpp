// The demo host tree: made by the real builder, read back with the program's
// own readers and loaders.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "host/config.h"
#include "host/network_settings.h"
#include "host/node_status.h"
#include "packet/message_record.h"
#include "platform/files/files.h"
#include "support/packet_builder.h"
#include "support/record_starts.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kNow = 1760000000;   // the builder's clock, so ages are known
constexpr std::int64_t kDay = 86400;

// Runs the builder through the shell, so args may hold several options split by blanks. Its output
// is dropped, which leaves the exit status as the one result the tests can judge.
int run_builder(const std::string& args) {
    const std::string command = std::string(NETLOUPE_BIN_DIR) + "/make_demo_tree " + args + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // An exit status lies between 0 and 255, so -1 marks a run that did not exit normally and
    // can't be taken for success.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that can't be opened gives an empty string rather than an error, so callers check the
// size or compare the contents.
std::string file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces any earlier contents. The stream is a temporary that closes at the end of the
// statement, so the bytes are in the file before the caller's next line reads it.
void put_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads a fixed-width text field: cut at the first NUL if there is one, then stripped of trailing
// blanks. A field of blanks gives an empty string, since npos + 1 is 0 and everything is erased.
// An offset past the end of bytes throws, so the size must be checked first.
std::string field(const std::string& bytes, std::size_t offset, std::size_t width) {
    std::string text = bytes.substr(offset, width);
    text = text.substr(0, text.find('\0'));
    return text.erase(text.find_last_not_of(' ') + 1);
}

struct Record {
    packet::MessageHeader header;
    packet::AddressBlock address;
    packet::DistributionList distribution;
    std::string text;
};

// Every record of a packet, read as the scan and the viewer read them. The
// records must fill the file exactly.
std::vector<Record> read_packet(const fs::path& path) {
    platform::File file;
    EXPECT_TRUE(file.open(path.string(), platform::File::Mode::read)) << path;
    std::vector<Record> records;
    std::int64_t end = 0;
    Record r;
    packet::DistributionList distribution;
    // EXPECT_TRUE above doesn't stop the function, so the loop tests is_open() itself. Any result
    // other than 1 ends the walk, be it the end of the file or a record that can't be read; the
    // length check after the loop tells the two apart.
    while (file.is_open() && packet::read_message_record(file, r.header, r.address, &distribution) == 1) {
        r.distribution.clear();
        // One list buffer serves all the records, so it is copied only when this header counts
        // entries. Otherwise the record's list stays empty, whatever the buffer still holds.
        if (r.header.dist_count != 0) r.distribution.assign(distribution.begin(), distribution.end());
        // The text follows the header parts and must be read in full, because the next record
        // starts right behind it.
        r.text.assign(r.header.text_length, '\0');
        EXPECT_EQ(file.read(r.text.data(), r.text.size()), r.text.size()) << path;
        // Moves on only after a whole record, so stray bytes or a broken last record leave end
        // short of the file's length.
        end = file.tell();
        records.push_back(r);
    }
    EXPECT_EQ(end, file.length()) << path << " has bytes after its last record";
    return records;
}

// The tree is built once and shared by all tests of this fixture, so a test must not change
// anything below root(). Files a test needs to write go beside "demo" in the temporary directory
// or into a directory of its own.
class DemoTree : public ScreenTest {
protected:
    static void SetUpTestSuite() {
        tree_ = std::make_unique<TempDir>();
        ASSERT_EQ(run_builder("--now " + std::to_string(kNow) + " " + (tree_->path() / "demo").string()), 0);
    }
    static void TearDownTestSuite() { tree_.reset(); }

    static fs::path root() { return tree_->path() / "demo"; }
    static fs::path drive() { return root() / "C"; }

    // The host path of a DOS path on drive C:, through the program's own mapping.
    static fs::path host(const std::string& dos_path) {
        // The mapping has to be in place before resolve_path runs, and the guard lives until the
        // result has been made.
        ScopedEnv drive_c("NETLOUPE_DRIVE_C", drive().string());
        return platform::resolve_path(dos_path);
    }

    // The start-up's three loaders, in the environment the run script sets.
    static host::HostConfig load_configuration() {
        // VBBS holds a DOS path, which leads into the demo tree only together with the drive
        // variable below.
        ScopedEnv vbbs("VBBS", "C:\\VBBS");
        ScopedEnv drive_c("NETLOUPE_DRIVE_C", drive().string());
        return host::load_host_config();
    }

    struct NetworkFile {
        std::string netdir;
        std::vector<std::uint32_t> nodes;
    };
    // NET.n's NETDIR= and node lines, read as a DOS text file.
    static NetworkFile read_network_file(int number) {
        std::ifstream in(host("C:\\VBBS\\NET\\NET." + std::to_string(number)));
        EXPECT_TRUE(in) << "NET." << number;
        NetworkFile net;
        // getline takes off the LF alone, so a proper DOS line still ends in CR here. The CR is
        // checked, then removed before the length and the keys are looked at.
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r') << "NET." << number << " line without CR LF";
            if (!line.empty() && line.back() == '\r') line.pop_back();
            EXPECT_LT(line.size(), 80u);
            // All three keys are seven characters long, so the value starts at 7: "CLIENT=12345"
            // gives node 12345. A shorter line gives a shorter key that matches none of them, and
            // substr(7) is then not reached.
            const std::string key = line.substr(0, 7);
            if (key == "NETDIR=") net.netdir = line.substr(7);
            if (key == "SERVER=" || key == "CLIENT=") net.nodes.push_back(std::stoul(line.substr(7)));
        }
        return net;
    }

    static inline std::unique_ptr<TempDir> tree_;
};

TEST_F(DemoTree, DemoPacketHoldsEveryKindOfMessage) {
    const host::HostConfig config = load_configuration();   // for the network names
    const std::vector<Record> records = read_packet(drive() / "WORK" / "DEMO.PKT");
    ASSERT_GE(records.size(), 25u);
    ASSERT_LE(records.size(), 40u);

    auto lines = [](const Record& r) {
        return std::count(r.text.begin(), r.text.end(), '\n');
    };
    auto has = [](const Record& r, const std::string& piece) { return r.text.find(piece) != std::string::npos; };
    // Both ends of the range count. The casts matter where plain char is signed: a byte such as
    // 0xB3 would otherwise be negative and fall below every bound.
    auto has_byte_in = [](const Record& r, unsigned char low, unsigned char high) {
        return std::any_of(r.text.begin(), r.text.end(), [&](char c) {
            return static_cast<unsigned char>(c) >= low && static_cast<unsigned char>(c) <= high;
        });
    };
    // Each entry pairs a name for the failure message with a test on one record. A kind is covered
    // when at least one record passes, and the same record may cover several kinds.
    const std::vector<std::pair<const char*, std::function<bool(const Record&)>>> kinds = {
        {"update flag", [](const Record& r) { return (r.header.flags & packet::kFlagUpdate) != 0; }},
        {"ping flag", [](const Record& r) { return (r.header.flags & packet::kFlagPing) != 0; }},
        {"title-only record",
         [](const Record& r) {
             return r.header.subtype == packet::kSubtypeTitleOnly && r.address.title[0] != '\0' &&
                    r.address.from_node[0] != '\0';
         }},
        {"ping response", [](const Record& r) { return r.header.subtype == packet::kSubtypePingResponse; }},
        {"distribution list",
         [](const Record& r) { return r.header.dist_count >= 2 && r.distribution.size() == r.header.dist_count; }},
        {"attached file",
         [](const Record& r) { return r.header.file_name[0] != ' ' && r.header.file_size > 0; }},
        {"empty text", [](const Record& r) { return r.header.text_length == 0; }},
        {"colour codes", [&](const Record& r) { return has(r, "\x03"); }},
        {"ANSI colours and cursor moves",
         [](const Record& r) {
             // Needs both sequences in the same text: one ending in "m", which sets colours, and
             // one ending in "C", which moves the cursor to the right.
             return std::regex_search(r.text, std::regex("\x1b\\[[0-9;]+m")) &&
                    std::regex_search(r.text, std::regex("\x1b\\[[0-9]+C"));
         }},
        {"box drawing", [&](const Record& r) { return has_byte_in(r, 0xB3, 0xDA); }},
        {"blocks and shades", [&](const Record& r) { return has(r, "\xDB") && has_byte_in(r, 0xB0, 0xB2); }},
        {"accented letters", [&](const Record& r) { return has_byte_in(r, 0x80, 0xA5); }},
        {"text of many screens", [&](const Record& r) { return lines(r) > 100; }},
        {"sender without user number", [](const Record& r) { return r.header.from_user == 0; }},
        {"sender with user number", [](const Record& r) { return r.header.from_user != 0; }},
        {"direct mail", [](const Record& r) { return r.header.from_net == 0 && r.header.to_net == 0; }},
        {"network not in NET.0",
         [&config](const Record& r) { return r.header.from_net > config.networks.network_count(); }},
        {"posted weeks ago", [](const Record& r) { return r.header.posted_time < kNow - 21 * kDay; }},
        {"posted today", [](const Record& r) { return r.header.posted_time > kNow - kDay; }},
        {"To line wider than the screen",
         [&config](const Record& r) {
             // "To        : " name, a blank, "#user ", "@node ", the network name
             const std::size_t width = 12 + std::strlen(r.address.to_name) + 1 +
                                       (r.header.to_user ? 1 + std::to_string(r.header.to_user).size() + 1 : 0) +
                                       1 + std::strlen(r.address.to_node) + 1 +
                                       std::strlen(config.networks.name_of(r.header.to_net));
             // With a 30-letter name, user 12, a 30-letter node name and "CircuitNet" this is 12 +
             // 30 + 1 + 4 + 1 + 30 + 1 + 10 = 89, too wide for 80 columns. User number 0 adds
             // nothing to the width.
             return width > 80;
         }},
    };
    for (const auto& [kind, matches] : kinds)
        EXPECT_TRUE(std::any_of(records.begin(), records.end(), matches)) << "no message with " << kind;

    std::vector<std::int16_t> networks;
    for (const Record& r : records) {
        SCOPED_TRACE(r.address.title);
        networks.push_back(r.header.from_net);
        EXPECT_LE(r.header.posted_time, kNow);
        // DOS line ends throughout, and no text longer than the buffer's 300 lines.
        for (std::size_t at = r.text.find('\n'); at != std::string::npos; at = r.text.find('\n', at + 1))
            ASSERT_TRUE(at > 0 && r.text[at - 1] == '\r');
        EXPECT_LT(lines(r), 300);
        // Title-only records are let off the date text; every other record must carry one.
        if (r.header.subtype != packet::kSubtypeTitleOnly) {
            EXPECT_NE(r.address.date_text[0], '\0');
        }
    }
    std::sort(networks.begin(), networks.end());
    // unique drops only neighbouring duplicates, hence the sort before it. Networks 0, 0, 1, 2, 5
    // would count as 4 different ones, just enough.
    EXPECT_GE(std::unique(networks.begin(), networks.end()) - networks.begin(), 4);
}

// The tests' own walk of the record format, which the end-to-end tests and
// the crash trials build their expected packets from, finds the records the
// builder placed, and in the demo packet the ones the program's reader finds.
TEST_F(DemoTree, TestsRecordWalkFindsTheSameRecords) {
    // The four records vary what decides where the next one starts: a distribution list, a
    // title-only subtype, a 90-letter title and a text length larger than the text.
    PacketBuilder built;
    built.add(TestMessage{.distribution = {10, 20, 30}})
        .add(TestMessage{.subtype = 105, .title = "Only", .text = ""})
        .add(TestMessage{.title = std::string(90, 'L'), .text = ""})
        .add(TestMessage{.text = "cut", .text_length = 500});   // its text runs past the end
    std::vector<std::int64_t> placed;
    for (const PacketBuilder::Placed& record : built.records()) placed.push_back(record.record_start);
    const std::string bytes(built.bytes().begin(), built.bytes().end());
    EXPECT_EQ(walk_record_starts(bytes), placed);
    // Cuts the packet where the fourth record begins and puts 61 stray bytes there. The walk must
    // return the first three starts and not take the rest for a record.
    EXPECT_EQ(walk_record_starts(bytes.substr(0, static_cast<std::size_t>(placed[3])) + std::string(61, 'x')),
              std::vector<std::int64_t>(placed.begin(), placed.begin() + 3));

    const fs::path demo = drive() / "WORK" / "DEMO.PKT";
    platform::File file;
    ASSERT_TRUE(file.open(demo.string(), platform::File::Mode::read));
    std::vector<std::int64_t> read;
    packet::MessageHeader header;
    packet::AddressBlock address;
    // The body skips the text before the loop step asks for the position, so tell() gives the
    // start of the next record. Without the skip the reader would take message text for a header.
    for (std::int64_t start = 0; packet::read_message_record(file, header, address) == 1; start = file.tell()) {
        read.push_back(start);
        file.seek_relative(header.text_length);
    }
    EXPECT_EQ(walk_record_starts(file_bytes(demo)), read);
}

TEST_F(DemoTree, ProgramLoadsTheHostConfiguration) {
    // Looks at the raw files before any loader runs, so an error in the layout shows up here and
    // not as an odd setting later. The size check also keeps the field offsets within the string.
    const std::string syspaths = file_bytes(drive() / "VBBS" / "SYSPATHS.CFG");
    ASSERT_GE(syspaths.size(), 360u);
    EXPECT_EQ(field(syspaths, 0, 40), "C:\\VBBS");
    EXPECT_EQ(field(syspaths, 80, 40), "C:\\VBBS\\NET");
    ASSERT_EQ(fs::file_size(drive() / "VBBS" / "NETLOUPE.CFG"), host::kSettingsSize);
    ASSERT_EQ(fs::file_size(drive() / "VBBS" / "NET" / "NET.0") % 16, 0u);

    const host::HostConfig config = load_configuration();
    EXPECT_EQ(config.paths.home_dir, "C:\\VBBS");
    EXPECT_EQ(config.paths.net_dir, "C:\\VBBS\\NET");
    EXPECT_EQ(config.settings.buffer_lines, 300);
    // 80 columns of 2 bytes for 300 lines make 48000 bytes. The largest line count that passes is
    // 409, with 65440 bytes.
    EXPECT_LT(80 * config.settings.buffer_lines * 2, 65536);   // the buffer size is a 16-bit count
    ASSERT_EQ(config.networks.network_count(), 3);
    EXPECT_STREQ(config.networks.name_of(1), "CircuitNet");
    EXPECT_STREQ(config.networks.name_of(2), "RetroLink");
    EXPECT_STREQ(config.networks.name_of(3), "BayBridgeNET");
}

// The node's name in a packet directory: a letter, then the node's ten digits
// with a dot before the last three.
std::string node_suffix(std::uint32_t node) {
    // Room for ten digits and the closing NUL; the largest 32-bit number, 4294967295, has exactly
    // ten. Node 12345 becomes "0000012345" and then "0000012.345".
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010u", node);
    return std::string(digits, 7) + "." + std::string(digits + 7, 3);
}

// The local file headers from the start of an archive, as the packet chooser
// walks them: each must carry its sizes (no trailing data descriptor).
int walk_local_headers(const std::string& zip) {
    std::size_t at = 0;
    int entries = 0;
    // ZIP stores its numbers with the low byte first. The casts keep bytes of 0x80 and above from
    // being extended with sign bits.
    auto u16 = [&](std::size_t o) { return static_cast<unsigned char>(zip[o]) | static_cast<unsigned char>(zip[o + 1]) << 8; };
    auto u32 = [&](std::size_t o) { return static_cast<std::uint32_t>(u16(o) | u16(o + 2) << 16); };
    // A local header has 30 fixed bytes before its name. The central directory starts with another
    // signature, so the walk ends there.
    while (at + 30 <= zip.size() && zip.compare(at, 4, "PK\x03\x04") == 0) {
        // With bit 3 set, the sizes may stand behind the data instead of in the header, and a walk
        // from the front could not find the next entry.
        EXPECT_EQ(u16(at + 6) & 0x08, 0) << "entry " << entries << " has a data descriptor";
        EXPECT_NE(u32(at + 22), 0u);
        // Steps over the fixed part, the name, the extra field and the compressed data. A
        // 12-letter name, no extra field and 200 bytes of data move on by 242.
        at += 30 + u16(at + 26) + u16(at + 28) + u32(at + 18);
        ++entries;
    }
    return entries;
}

TEST_F(DemoTree, NodesHaveTheirWaitingPackets) {
    int loose = 0;
    int zipped = 0;
    for (int number = 1; number <= 3; ++number) {
        SCOPED_TRACE("NET." + std::to_string(number));
        const NetworkFile net = read_network_file(number);
        ASSERT_FALSE(net.netdir.empty());
        ASSERT_LE(net.netdir.size(), 40u);
        ASSERT_FALSE(net.nodes.empty());
        const fs::path dir = host(net.netdir);
        ASSERT_TRUE(fs::is_directory(dir)) << dir;

        const std::string status = file_bytes(dir / "STATUS.NET");
        // Entries are 42 bytes each. A whole number of them also keeps the date field below inside
        // the string.
        ASSERT_EQ(status.size() % 42, 0u);
        ASSERT_GT(status.size(), 0u);
        for (std::size_t at = 0; at < status.size(); at += 42) {
            const std::string date = status.substr(at + 20, 6);
            EXPECT_EQ(date.find_first_not_of("0123456789"), std::string::npos) << date;
        }

        for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name == "STATUS.NET") continue;
            SCOPED_TRACE(name);
            // Compares without the first letter, so "P0000012.345" and "Z0000012.345" both belong
            // to node 12345.
            const auto node = std::find_if(net.nodes.begin(), net.nodes.end(),
                                           [&](std::uint32_t n) { return name.substr(1) == node_suffix(n); });
            ASSERT_NE(node, net.nodes.end()) << "a file for no node of the network";
            if (name[0] == 'X' || name[0] == 'Y') continue;   // not listed by the program
            if (name[0] != 'Z') {
                EXPECT_FALSE(read_packet(entry.path()).empty());
                ++loose;
                continue;
            }
            zip_t* archive = zip_open(entry.path().c_str(), ZIP_RDONLY, nullptr);
            ASSERT_NE(archive, nullptr);
            const zip_int64_t count = zip_get_num_entries(archive, 0);
            EXPECT_GT(count, 0);
            // Compares the walk from the front with the count libzip gives; both ways of reading
            // the archive must agree.
            EXPECT_EQ(walk_local_headers(file_bytes(entry.path())), count);
            for (zip_int64_t i = 0; i < count; ++i) {
                zip_stat_t info;
                ASSERT_EQ(zip_stat_index(archive, i, 0, &info), 0);
                const std::string stored = info.name;
                EXPECT_EQ(stored.substr(1), node_suffix(*node));
                // A member has to be a plain packet: Z would be an archive within the archive, and
                // X and Y are the letters skipped above.
                EXPECT_EQ(std::string("XYZ").find(stored[0]), std::string::npos);
                std::string bytes(info.size, '\0');
                zip_file_t* file = zip_fopen_index(archive, i, 0);
                ASSERT_NE(file, nullptr);
                EXPECT_EQ(zip_fread(file, bytes.data(), bytes.size()), static_cast<zip_int64_t>(bytes.size()));
                zip_fclose(file);
                // read_packet needs a real file, so the member is unpacked beside "demo", where it
                // doesn't alter the shared tree.
                put_file(tree_->path() / stored, bytes);
                EXPECT_FALSE(read_packet(tree_->path() / stored).empty()) << stored;
                ++zipped;
            }
            zip_close(archive);
        }
    }
    EXPECT_GE(loose, 2);
    EXPECT_GE(zipped, 2);
}

// What network mode finds on the demo tree, read by its own loaders: nodes
// with traffic and dates, loose and zipped packets, and nodes without any.
TEST_F(DemoTree, NetworkModeFindsTrafficLooseAndZippedPacketsAndIdleNodes) {
    const host::HostConfig config = load_configuration();
    // The guards inside load_configuration ended with that call, and the two loaders below need
    // the drive mapping again.
    ScopedEnv drive_c("NETLOUPE_DRIVE_C", drive().string());
    int loose = 0, zipped = 0, idle = 0, with_contact = 0, without_record = 0;
    for (int n = 1; n <= config.networks.network_count(); ++n) {
        const host::NetworkSettings settings =
            host::load_network_settings(static_cast<std::int16_t>(n), config.paths.net_dir);
        for (const host::NodeEntry& node : host::load_node_table(settings)) {
            // The counts overlap: a node without packets may still have a date. A date that is
            // neither empty nor six characters long counts for neither of the last two.
            if (node.packets.empty()) ++idle;
            for (const host::PacketEntry& packet : node.packets) ++(packet.in_zip ? zipped : loose);
            if (node.last_date.size() == 6) ++with_contact;
            if (node.last_date.empty()) ++without_record;
        }
    }
    EXPECT_GE(loose, 2);
    EXPECT_GE(zipped, 2);
    EXPECT_GE(idle, 2);
    EXPECT_GE(with_contact, 3);
    EXPECT_GE(without_record, 1);
}

TEST_F(DemoTree, BuildsTheSameTreeForTheSameClock) {
    TempDir other;
    ASSERT_EQ(run_builder("--now " + std::to_string(kNow) + " " + (other.path() / "demo").string()), 0);
    // Keyed by the path below each root, so the two trees can be compared although they lie in
    // different directories. Only regular files go in; an empty directory would not be noticed.
    std::map<fs::path, std::string> ours, theirs;
    for (const auto& e : fs::recursive_directory_iterator(root()))
        if (e.is_regular_file()) ours[fs::relative(e.path(), root())] = file_bytes(e.path());
    for (const auto& e : fs::recursive_directory_iterator(other.path() / "demo"))
        if (e.is_regular_file()) theirs[fs::relative(e.path(), other.path() / "demo")] = file_bytes(e.path());
    // Two empty maps would be equal too, so a minimum number of files is asked for first.
    EXPECT_GT(ours.size(), 15u);
    EXPECT_TRUE(ours == theirs);
}

TEST(DemoTreeBuilder, RefusesADirectoryInUseUnlessForced) {
    TempDir dir;
    put_file(dir.path() / "notes.txt", "keep me");
    EXPECT_NE(run_builder(dir.path().string()), 0);
    // The refusal has to come before the first write: not even the drive directory may be there.
    EXPECT_FALSE(fs::exists(dir.path() / "C"));

    // Forcing adds the tree to the directory and leaves files that were there before as they are.
    EXPECT_EQ(run_builder("--force " + dir.path().string()), 0);
    EXPECT_TRUE(fs::exists(dir.path() / "C" / "WORK" / "DEMO.PKT"));
    EXPECT_EQ(file_bytes(dir.path() / "notes.txt"), "keep me");
}

TEST(DemoTreeBuilder, NeverWritesThroughALinkOutOfTheTree) {
    TempDir outside;
    TempDir dir;
    // The builder's drive directory is a link here, so anything written below "C" would land in
    // the other directory. Even with --force the run must fail and leave that directory empty.
    fs::create_directory_symlink(outside.path(), dir.path() / "C");
    EXPECT_NE(run_builder("--force " + dir.path().string()), 0);
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

}  // namespace
