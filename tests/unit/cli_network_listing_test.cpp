// The command-line inspector over a whole network (--list NETWORKID=x) and
// over a packet inside a node's archive (ARCHIVE:ENTRY): what it lists, what
// it refuses, and that nothing is unpacked or changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/zip_entries.h"
#include "cli/command_line.h"
#include "cli/network_names.h"
#include "cli/packet_deletion.h"
#include "cli/packet_inspector.h"
#include "host/config.h"
#include "support/inspection.h"
#include "support/network_host.h"
#include "support/non_regular_files.h"
#include "support/packet_builder.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

Inspection inspect(std::vector<const char*> args) {
    return ::inspect(std::move(args), packet::NetworkTable{{"DIRECTmail", "ALPHANET"}});
}

Bytes packet_of(const std::string& title, int messages) {
    PacketBuilder packet;
    for (int i = 0; i < messages; ++i)
        packet.add({.posted_time = 820497600 + i, .title = title + " " + std::to_string(i + 1),
                    .text = "Text of " + title + "\r\n"});
    return packet.bytes();
}

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

Inspection run_deletion(std::vector<const char*> args) {
    const cli::CommandLine line = command_line(std::move(args));
    EXPECT_EQ(line.request, cli::Request::delete_messages) << line.problem;
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    Inspection run;
    run.status = cli::run_deletion(line, packet::NetworkTable{{"DIRECTmail", "ALPHANET"}},
                                   {out, errors, false, platform::ColourMode::ansi8});
    run.out = file_contents(out);
    run.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return run;
}

// Each line of a listing led by the given columns.
std::string led_by(const std::string& columns, const std::string& listing) {
    std::string out;
    for (std::size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos; at = end + 1)
        out += columns + listing.substr(at, end + 1 - at);
    return out;
}

// A host whose network 1 has a few nodes with loose and zipped packets.
class NetworkListing : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(host.path() / "NET" / "PKTS");
        ASSERT_TRUE(write_sys_paths(host.file("SYSPATHS.CFG"), (host.path() / "NET").string()));
        write_text(host.file("NET/NET.1"), "NETDIR=" + pkts() + "\r\nSERVER=12345\r\nCLIENT=77\r\nCLIENT=5\r\n"
                                           "CLIENT=12345\r\nCLIENT=900\r\n");
        write_bytes(host.file("NET/PKTS/STATUS.NET"), {});
    }

    std::string pkts() const { return (host.path() / "NET" / "PKTS").string(); }
    std::string in_pkts(const std::string& name) const { return pkts() + "/" + name; }

    TempDir host;
    TempDir work;   // the current directory: nothing may appear in it
    ScopedCurrentDir cwd{work.path()};
    ScopedEnv vbbs{"VBBS", host.path().string()};
};

// The network's listing is what --list of each waiting packet gives, in the
// packet list's order, each line led by node, packet and archive.
TEST_F(NetworkListing, EveryPacketOfEveryNodeAsEachOneListsItself) {
    write_bytes(in_pkts("q0000012.345"), packet_of("Loose Q", 2));
    write_bytes(in_pkts("P0000012.345"), packet_of("Loose P", 1));
    const Bytes zipped_a = packet_of("Zipped A", 3), zipped_b = packet_of("Zipped b", 1);
    make_zip(in_pkts("Z0000012.345"), {{"A0000012.345", as_text(zipped_a), 794581508},
                                       {"b0000012.345", as_text(zipped_b), 794581508, false}});
    write_bytes(in_pkts("X0000012.345"), packet_of("Skipped", 1));
    write_bytes(in_pkts("P0000000.900"), packet_of("Node 900", 1));
    write_bytes(in_pkts("P0000000.901"), packet_of("No node", 1));   // not in NET.1
    const Bytes archive_before = read_bytes(in_pkts("Z0000012.345"));

    // The same packets one by one (the zipped ones from copies of their own).
    auto alone = [](const std::string& path) {
        const Inspection one = inspect({"--list", path.c_str()});
        EXPECT_EQ(one.status, 0) << one.errors;
        return one.out;
    };
    TempDir copies;
    write_bytes(copies.file("A0000012.345"), zipped_a);
    write_bytes(copies.file("B0000012.345"), zipped_b);
    const std::string expected =
        led_by("12345\tP0000012.345\t\t", alone(in_pkts("P0000012.345"))) +
        led_by("12345\tQ0000012.345\t\t", alone(in_pkts("q0000012.345"))) +
        led_by("12345\tA0000012.345\tZ0000012.345\t", alone(copies.file("A0000012.345"))) +
        led_by("12345\tB0000012.345\tZ0000012.345\t", alone(copies.file("B0000012.345"))) +
        led_by("900\tP0000000.900\t\t", alone(in_pkts("P0000000.900")));

    const Inspection list = inspect({"--list", "NETWORKID=1"});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_EQ(list.errors, "");
    EXPECT_EQ(list.out, expected);

    const Inspection json = inspect({"--list", "--json", "NETWORKID=1"});
    EXPECT_EQ(json.status, 0) << json.errors;
    EXPECT_EQ(std::count(json.out.begin(), json.out.end(), '\n'), 2 + 8);   // "[", 8 objects, "]"
    EXPECT_NE(json.out.find("{\"node\":12345,\"packet\":\"A0000012.345\",\"archive\":\"Z0000012.345\",\"number\":3,"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("{\"node\":900,\"packet\":\"P0000000.900\",\"archive\":null,\"number\":1,"),
              std::string::npos)
        << json.out;

    EXPECT_TRUE(directory_listing(work.path()).empty());
    EXPECT_EQ(read_bytes(in_pkts("Z0000012.345")), archive_before);
}

// A packet that cannot be read is named on one line; the rest is listed, and
// the status says something was missing.
TEST_F(NetworkListing, AnUnreadablePacketInTheMiddleIsNamedAndTheRestListed) {
    write_bytes(in_pkts("P0000000.077"), packet_of("Before", 1));
    // A stored entry whose bytes no longer match its checksum.
    std::string damaged = as_text(packet_of("Damaged", 2));
    Bytes archive = raw_zip({{"A0000000.077", damaged}});
    const std::size_t data_at = 30 + std::string("A0000000.077").size();
    archive[data_at + 70] ^= 0x55;
    write_bytes(in_pkts("Z0000000.077"), archive);
    write_bytes(in_pkts("P0000000.005"), packet_of("After", 1));
    write_bytes(in_pkts("Q0000000.005"), Bytes{});   // emptied by a save: nothing to list, nothing wrong
    write_bytes(in_pkts("R0000000.005"), Bytes(7, 'x'));    // no whole record: damaged
    write_bytes(in_pkts("Z0000000.005"), Bytes(100, 'z'));  // no archive at all

    const Inspection list = inspect({"--list", "NETWORKID=1"});
    EXPECT_EQ(list.status, 1);
    EXPECT_EQ(list.errors, "netloupe: Can't read " + pkts() + "\\Z0000000.077:A0000000.077 (CRC error)\n"
                           "netloupe: Can't read " + pkts() + "\\Z0000000.005 (not a zip archive)\n"
                           "netloupe: No messages in packet " + pkts() + "\\R0000000.005\n");
    EXPECT_NE(list.out.find("77\tP0000000.077\t\t1\t"), std::string::npos) << list.out;
    EXPECT_NE(list.out.find("5\tP0000000.005\t\t1\t"), std::string::npos) << list.out;
    EXPECT_EQ(list.out.find("Damaged"), std::string::npos) << list.out;
}

// A file named like a node's archive that is no archive, or no regular file
// at all, is the network's only fault: each is named on one line and the
// status is 1, for the listing and for a deletion, which still does the rest.
TEST_F(NetworkListing, AnArchiveThatIsNoneIsNamedEvenAsTheOnlyFault) {
    write_bytes(in_pkts("P0000000.005"), packet_of("Fine", 2));
    const std::string archive = in_pkts("Z0000000.005");
    struct Case {
        const char* what;
        std::function<bool()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"garbage", [&] { write_bytes(archive, Bytes(100, 'z')); return true; }, "not a zip archive"},
        {"an empty file", [&] { write_bytes(archive, {}); return true; }, "not a zip archive"},
        {"a directory", [&] { return make_special_file(archive, SpecialFile::directory); }, "not a regular file"},
        {"a FIFO", [&] { return make_special_file(archive, SpecialFile::fifo); }, "not a regular file"},
        {"a link to a device", [&] { return make_special_file(archive, SpecialFile::link_to_dev_zero); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.make());
        const std::string line = "netloupe: Can't read " + pkts() + "\\Z0000000.005 (" + c.reason + ")\n";
        const Inspection list = inspect({"--list", "NETWORKID=1"});
        EXPECT_EQ(list.status, 1);
        EXPECT_EQ(list.errors, line);
        EXPECT_NE(list.out.find("5\tP0000000.005\t\t2\t"), std::string::npos) << list.out;
        const Inspection json = inspect({"--list", "--json", "NETWORKID=1"});
        EXPECT_EQ(json.status, 1);
        EXPECT_EQ(json.errors, line);
        const Inspection dry = run_deletion({"--dry-run", "--delete-matching", "title=nothing", "NETWORKID=1"});
        EXPECT_EQ(dry.status, 1);
        EXPECT_EQ(dry.errors, line);
        const Inspection deleted = run_deletion({"--delete-matching", "title=fine 1", "NETWORKID=1"});
        EXPECT_EQ(deleted.status, 1);
        EXPECT_EQ(deleted.errors, line);
        EXPECT_NE(deleted.out.find("1 deleted\t1 kept"), std::string::npos) << deleted.out;
        write_bytes(in_pkts("P0000000.005"), packet_of("Fine", 2));
    }
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

// The network's commands read each node archive's directory a fixed number
// of times, however many packets it holds: the listing, the JSON listing, a
// dry run and a deletion where nothing matches.
TEST_F(NetworkListing, EachArchivesDirectoryIsReadAFixedNumberOfTimes) {
    struct Request {
        const char* what;
        std::function<Inspection()> run;
    };
    const Request requests[] = {
        {"--list", [] { return inspect({"--list", "NETWORKID=1"}); }},
        {"--json", [] { return inspect({"--list", "--json", "NETWORKID=1"}); }},
        {"--dry-run", [] { return run_deletion({"--dry-run", "--delete-matching", "title=.", "NETWORKID=1"}); }},
        {"nothing matches",
         [] { return run_deletion({"--delete-matching", "title=nothing like it", "NETWORKID=1"}); }},
    };
    const std::string packet = as_text(packet_of("Zipped", 1));
    for (const Request& request : requests) {
        SCOPED_TRACE(request.what);
        std::vector<std::uint64_t> reads;
        for (const std::size_t packets : {1u, 300u}) {
            // The packets of two nodes' archives, each under the node's one name.
            for (const char* node : {"0000012.345", "0000000.077"}) {
                std::vector<RawZipEntry> entries(packets, RawZipEntry{std::string("A") + node, packet});
                write_bytes(in_pkts(std::string("Z") + node), raw_zip(entries));
            }
            const std::uint64_t before = archive::central_directory_reads();
            const Inspection run = request.run();
            EXPECT_EQ(run.status, 0) << run.errors;
            reads.push_back(archive::central_directory_reads() - before);
        }
        EXPECT_EQ(reads[0], reads[1]);
        EXPECT_LE(reads[1], 2u * 3u);   // the walk, the check that it is an archive, the reading of its entries
    }
}

TEST_F(NetworkListing, TheHostMustHaveTheNetwork) {
    struct Case {
        const char* argument;
        int status;
        std::string errors;
    };
    const Case cases[] = {
        {"NETWORKID=2", 255, "netloupe: Bad NETWORKID=\n"},
        {"NETWORKID=0", 255, "netloupe: Bad NETWORKID=\n"},
        {"networkid=1", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        const Inspection list = inspect({"--list", c.argument});
        EXPECT_EQ(list.status, c.status);
        EXPECT_EQ(list.errors, c.errors);
    }
    fs::remove(host.file("NET/NET.1"));
    const Inspection missing = inspect({"--list", "NETWORKID=1"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "netloupe: Can't access " + (host.path() / "NET").string() + "\\NET.1\n");
}

// Without a host, the line after the failure says how to name one, as after
// file mode's screen.
TEST_F(NetworkListing, WithoutAHostSaysHowToNameOne) {
    {
        const ScopedUnsetEnv no_vbbs("VBBS");
        const Inspection list = inspect({"--list", "NETWORKID=1"});
        EXPECT_EQ(list.status, 1);
        EXPECT_EQ(list.errors, "netloupe: Can't open SYSPATHS.CFG\n" + host::no_host_line() + "\n");
        EXPECT_NE(list.errors.find("set VBBS to the host's folder"), std::string::npos) << list.errors;
    }
    const ScopedEnv elsewhere{"VBBS", work.path().string()};
    const Inspection list = inspect({"--list", "NETWORKID=1"});
    EXPECT_EQ(list.status, 1);
    EXPECT_NE(list.errors.find("\nnetloupe: VBBS=" + work.path().string() + " names no host"), std::string::npos)
        << list.errors;
}

// --networks: each network NET.0 names, with its number; without NET.0 or a
// host, one line and status 1.
TEST_F(NetworkListing, NetworksAreListedFromNet0) {
    auto networks = [] {
        std::FILE* out = std::tmpfile();
        std::FILE* errors = std::tmpfile();
        Inspection run;
        run.status = cli::print_networks({out, errors, false, platform::ColourMode::ansi8});
        run.out = file_contents(out);
        run.errors = file_contents(errors);
        std::fclose(out);
        std::fclose(errors);
        return run;
    };
    const Inspection missing = networks();
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.errors, "netloupe: Can't open " + (host.path() / "NET").string() + "\\NET.0\n");

    Bytes net0;
    for (const std::string name : {"ALPHANET", "BETA NET"}) {
        Bytes record(16, 0);
        for (std::size_t i = 0; i < 12; ++i) {
            const std::uint8_t plain = i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ';
            record[4 + i] = static_cast<std::uint8_t>((plain ^ 0x93) + 22);
        }
        net0.insert(net0.end(), record.begin(), record.end());
    }
    write_bytes(host.file("NET/NET.0"), net0);
    const Inspection two = networks();
    EXPECT_EQ(two.status, 0) << two.errors;
    EXPECT_EQ(two.out, "1\tALPHANET\n2\tBETA NET\n");
    EXPECT_EQ(two.errors, "");

    const ScopedUnsetEnv no_vbbs("VBBS");
    const Inspection no_host = networks();
    EXPECT_EQ(no_host.status, 1);
    EXPECT_EQ(no_host.errors, "netloupe: Can't open SYSPATHS.CFG\n" + host::no_host_line() + "\n");
}

// ARCHIVE:ENTRY names a packet inside an archive for --list and --show; the
// entry is read in memory, matched without regard to case, and must be one.
TEST_F(NetworkListing, ArchiveColonEntryNamesAZippedPacket) {
    const Bytes zipped = packet_of("Inside", 2);
    make_zip(in_pkts("Z0000012.345"), {{"A0000012.345", as_text(zipped), 794581508},
                                       {"P0000012.345", "twin one", 794581508},
                                       {"p0000012.345", "twin two", 794581508}});
    TempDir copy;
    write_bytes(copy.file("A"), zipped);
    const std::string archive = in_pkts("Z0000012.345");
    const std::string entry = archive + ":a0000012.345";

    const Inspection list = inspect({"--list", entry.c_str()});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_EQ(list.out, inspect({"--list", copy.file("A").c_str()}).out);
    const Inspection show = inspect({"--show", "2", entry.c_str()});
    EXPECT_EQ(show.status, 0) << show.errors;
    EXPECT_EQ(show.out, inspect({"--show", "2", copy.file("A").c_str()}).out);

    struct Case {
        std::string argument;
        std::string errors;
    };
    write_bytes(in_pkts("Z0000000.077"), Bytes(100, 'z'));
    const Case refused[] = {
        {archive + ":B0000012.345", "netloupe: " + archive + " holds no entry B0000012.345\n"},
        {in_pkts("Z0000000.077") + ":A0000000.077",
         "netloupe: Can't read " + in_pkts("Z0000000.077") + " (not a zip archive)\n"},
        {archive + ":P0000012.345", "netloupe: " + archive + " holds more than one entry named P0000012.345\n"},
        {pkts() + "/NONE:A0000012.345",
         "netloupe: Can't access " + pkts() + "/NONE:A0000012.345 (No such file or directory)\n"},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.argument);
        const Inspection run = inspect({"--list", c.argument.c_str()});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, c.errors);
        EXPECT_EQ(run.out, "");
    }
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

}  // namespace
