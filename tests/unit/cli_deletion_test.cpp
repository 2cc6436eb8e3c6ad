// Scripted deletion (--delete LIST, --delete-matching FIELD=PATTERN): what it
// takes, what it refuses before anything is read, what a dry run leaves (no
// file at all), what a saved packet holds against one rebuilt from the kept
// records, zipped packets and whole networks, and a packet changed by
// another program while it is edited.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/deletion_list.h"
#include "cli/packet_deletion.h"
#include "platform/terminal/console.h"
#include "support/inspection.h"
#include "support/network_host.h"
#include "support/packet_builder.h"
#include "support/small_disk.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

using Deleted = Inspection;


std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// Record `i` of the packet for each of `kept`, one after the other: the
// packet a deletion must leave, built from the builder's own offsets.
Bytes rebuilt(const PacketBuilder& packet, const std::vector<std::size_t>& kept) {
    return packet.records_bytes(kept);
}

// The message numbers on the message lines of a run's output (the second
// column after the packet's; a count line has none there).
std::vector<int> numbers_in(const std::string& out, std::size_t leading_columns = 1) {
    std::vector<int> numbers;
    for (std::size_t at = 0, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
        std::string line = out.substr(at, end - at);
        for (std::size_t c = 0; c < leading_columns; ++c) line = line.substr(line.find('\t') + 1);
        const std::string first = line.substr(0, line.find('\t'));
        if (!first.empty() && std::all_of(first.begin(), first.end(), ::isdigit)) numbers.push_back(std::stoi(first));
    }
    return numbers;
}

// Every name in the folder with its size and modification time to the nanosecond.
std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> folder_state(const fs::path& dir) {
    std::map<std::string, std::pair<std::uintmax_t, std::int64_t>> state;
    for (const auto& entry : fs::directory_iterator(dir)) {
        struct stat st {};
        ::stat(entry.path().c_str(), &st);
        state[entry.path().filename()] = {static_cast<std::uintmax_t>(st.st_size),
                                          st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    }
    return state;
}

PacketBuilder six_messages() {
    PacketBuilder packet;
    packet.add({.title = "Weekly report", .from_name = "SYSOP", .from_node = "12", .text = "All is well\r\n"})
        .add({.title = "Buy cheap \x03" "4WATCHES\x03" "0 now", .from_name = "Spammer", .text = "Click here\r\n"})
        .add({.title = "Re: Weekly report", .from_name = "Alice", .to_name = "SYSOP",
              .text = "Thanks\r\n\x1b[1;31mUNSUBSCRIBE\x1b[0m me\r\n"})
        .add({.title = "Meeting", .from_name = "Bob", .to_name = "Alice", .text = "At noon, Lottery winner\r\n"})
        .add({.subtype = 105, .title = "Node list", .from_node = "7", .text = "list"})
        .add({.title = "Plain", .from_name = "Carol", .text = "\x03" "2lot\x03" "0tery results\r\n"});
    return packet;
}

}  // namespace

TEST(DeletionOptions, MessageListsAndTheirErrors) {
    struct Case {
        const char* text;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;   // empty: refused
        const char* why = "";
    };
    const Case cases[] = {
        {"3", {{3, 3}}},
        {"7-9", {{7, 9}}},
        {"2,5,10-12", {{2, 2}, {5, 5}, {10, 12}}},
        {"4-4,1-9,2", {{4, 4}, {1, 9}, {2, 2}}},
        {"4294967295", {{4294967295u, 4294967295u}}},
        {"", {}},
        {"0", {}, " (messages count from 1)"},
        {"3-0", {}, " (messages count from 1)"},
        {"9-7", {}, " (a range runs from the lower number)"},
        {"2,", {}},
        {",2", {}},
        {"2,,3", {}},
        {"3-", {}},
        {"-3", {}},
        {"1-2-3", {}},
        {"+2", {}},
        {" 2", {}},
        {"x", {}},
        {"4294967296", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string problem;
        const auto ranges = cli::parse_message_list(c.text, problem);
        if (c.ranges.empty()) {
            EXPECT_FALSE(ranges);
            EXPECT_EQ(problem, std::string("--delete takes message numbers and ranges such as 3, 7-9 or 2,5,10-12, "
                                           "not \"") + c.text + "\"" + c.why);
            continue;
        }
        ASSERT_TRUE(ranges) << problem;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> got;
        for (const cli::MessageRange& range : *ranges) got.emplace_back(range.first, range.last);
        EXPECT_EQ(got, c.ranges);
    }
}

TEST(DeletionOptions, UsageThatIsRefusedBeforeAnythingIsRead) {
    struct Case {
        std::vector<const char*> args;
        std::string problem;   // empty: a deletion
    };
    const Case cases[] = {
        {{"--delete", "3", "P"}, ""},
        {{"--delete-matching", "title=x", "--delete-matching", "TEXT=y", "--dry-run", "--json", "P", "Q"}, ""},
        {{"--delete", "3", "P", "Q"}, "--delete takes one packet, not also \"Q\""},
        {{"--delete", "3", "NETWORKID=1"}, "--delete takes a packet, not a network"},
        {{"--delete", "3"}, "--delete needs a packet"},
        {{"--delete-matching", "to=x"}, "--delete-matching needs a packet"},
        {{"--delete"}, "--delete needs message numbers"},
        {{"--delete", "3", "--delete", "4", "P"}, "--delete is given more than once"},
        {{"--delete", "3", "--delete-matching", "title=x", "P"}, "--delete and --delete-matching do not go together"},
        {{"--delete-matching", "subject=x", "P"},
         "--delete-matching takes from=, to=, title= or text= and a pattern, not \"subject=x\""},
        {{"--delete-matching", "title", "P"},
         "--delete-matching takes from=, to=, title= or text= and a pattern, not \"title\""},
        {{"--delete-matching", "title=", "P"}, "--delete-matching title= needs a pattern"},
        {{"--delete-matching", "title=\xff", "P"},
         "--delete-matching \"title=\xff\": the pattern holds a character no packet can hold"},
        {{"--delete-matching"}, "--delete-matching needs FIELD=PATTERN"},
        {{"--list", "--delete", "3", "P"}, "--delete and --delete-matching go with no other request"},
        {{"--delete", "3", "--show", "1", "P"}, "--delete and --delete-matching go with no other request"},
        {{"--dry-run", "P"}, "--dry-run goes with --delete, --delete-matching or --restore"},
        {{"--list", "--dry-run", "P"}, "--dry-run goes with --delete, --delete-matching or --restore"},
    };
    for (const Case& c : cases) {
        const cli::CommandLine line = command_line(c.args);
        SCOPED_TRACE(c.problem);
        EXPECT_EQ(line.problem, c.problem);
        EXPECT_EQ(line.request, c.problem.empty() ? cli::Request::delete_messages : cli::Request::bad_usage);
    }
    const cli::CommandLine both = command_line({"--delete-matching", "title=é", "--delete-matching", "from=x", "P", "Q"});
    ASSERT_EQ(both.patterns.size(), 2u);
    EXPECT_EQ(both.patterns[0].pattern, "\x82");   // é in code page 437
    EXPECT_EQ(both.packets, (std::vector<std::string>{"P", "Q"}));
}

class Deletion : public ::testing::Test {
protected:
    std::string packet_path() const { return queue.file("P0000012.345"); }
    void write_packet(const PacketBuilder& packet) { write_bytes(packet_path(), packet.bytes()); }

    TempDir queue;   // where the packets lie
    TempDir work;    // the current directory
    ScopedCurrentDir cwd{work.path()};
};

// Each field, several patterns, smartcase, the text as shown (colour codes
// and escape sequences leave nothing), all through a dry run.
TEST_F(Deletion, PatternsChooseByEachFieldAsTheMessagesAreShown) {
    write_packet(six_messages());
    const std::string path = packet_path();
    struct Case {
        std::vector<const char*> patterns;
        std::vector<int> chosen;
    };
    const Case cases[] = {
        {{"from=spammer"}, {2}},
        {{"from=^SYSOP @12 DIRECTmail$"}, {1}},
        {{"to=sysop"}, {3}},
        {{"to=^$"}, {5}},                      // the node list has no recipient
        {{"title=weekly"}, {1, 3}},
        {{"title=Weekly"}, {1, 3}},
        {{"title=WEEKLY"}, {}},                // a capital letter: case counts
        {{"title=cheap WATCHES now"}, {2}},    // colour codes dropped
        {{"text=unsubscribe me"}, {3}},        // escape sequences dropped
        {{"text=lottery"}, {4, 6}},
        {{"text=Lottery"}, {4}},
        {{"title=^re:", "text=lottery", "from=spam"}, {2, 3, 4, 6}},
        {{"title=nothing at all"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<const char*> args = {"--dry-run"};
        std::string trace;
        for (const char* pattern : c.patterns) {
            args.push_back("--delete-matching");
            args.push_back(pattern);
            trace += std::string(pattern) + " ";
        }
        SCOPED_TRACE(trace);
        args.push_back(path.c_str());
        const Deleted run = run_delete(args);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(numbers_in(run.out), c.chosen) << run.out;
    }
    // The lines are --list's, led by the packet.
    const Deleted one = run_delete({"--dry-run", "--delete", "2", path.c_str()});
    EXPECT_EQ(one.out, path + "\t2\t1\tSpammer @1 DIRECTmail\tRECIPIENT @2 DIRECTmail\tBuy cheap WATCHES now\t"
                              "Mon Jan 01 1996 12:00\t12\t1970-01-01T00:00:00Z\n");
}

// A dry run writes nothing, not even NETLOUPE.TMP, and unpacks nothing:
// every file of both folders keeps its size and time to the nanosecond.
TEST_F(Deletion, ADryRunWritesNothing) {
    const PacketBuilder packet = six_messages();
    write_packet(packet);
    make_zip(queue.file("Z0000012.345"), {{"A0000012.345", as_text(packet.bytes()), 794581508}});
    const auto queue_before = folder_state(queue.path());
    const std::string entry = queue.file("Z0000012.345") + ":A0000012.345";
    const Deleted run = run_delete({"--delete-matching", "text=.", "--dry-run", packet_path().c_str(), entry.c_str()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(numbers_in(run.out), (std::vector<int>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6}));
    const Deleted listed = run_delete({"--delete", "1-6", "--dry-run", "--json", entry.c_str()});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2 + 6) << listed.out;
    EXPECT_EQ(folder_state(queue.path()), queue_before);
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

// The saved packet is the kept records one after the other, byte for byte;
// a packet of which everything goes is kept, empty; nothing else is left.
TEST_F(Deletion, TheSavedPacketIsTheKeptRecords) {
    const PacketBuilder packet = six_messages();
    write_packet(packet);
    const Deleted run = run_delete({"--delete", "2,4-5", packet_path().c_str()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(read_bytes(packet_path()), rebuilt(packet, {0, 2, 5}));
    EXPECT_EQ(numbers_in(run.out), (std::vector<int>{2, 4, 5}));
    EXPECT_NE(run.out.find(packet_path() + "\t3 deleted\t3 kept\n"), std::string::npos) << run.out;

    // Nothing matches: the packet is not written at all.
    const auto before = folder_state(queue.path());
    const Deleted none = run_delete({"--delete-matching", "title=nothing", "--json", packet_path().c_str()});
    EXPECT_EQ(none.status, 0) << none.errors;
    EXPECT_EQ(none.out, "[\n{\"packet\":\"" + packet_path() + "\",\"deleted\":0,\"kept\":3}\n]\n");
    EXPECT_EQ(folder_state(queue.path()), before);

    const Deleted all = run_delete({"--delete", "1-3", packet_path().c_str()});
    EXPECT_EQ(all.status, 0) << all.errors;
    EXPECT_TRUE(fs::exists(packet_path()));
    EXPECT_EQ(fs::file_size(packet_path()), 0u);
    EXPECT_EQ(directory_listing(queue.path()), std::vector<std::string>{"P0000012.345"});
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

// A damaged packet is refused, nothing written, unless --force is given;
// then its damaged records are kept byte for byte and the counts say so. A
// file that is no packet at all is refused the same way.
TEST_F(Deletion, ADamagedPacketIsRewrittenOnlyWithForce) {
    PacketBuilder packet;
    packet.add({.title = "goes"}).add({.title = std::string(80, 'L')}).add({.title = "cut", .text_length = 50});
    write_packet(packet);
    const auto before = folder_state(queue.path());
    for (const char* dry : {"--json", "--dry-run"}) {
        SCOPED_TRACE(dry);
        const Deleted refused = run_delete({"--delete", "1", dry, packet_path().c_str()});
        EXPECT_EQ(refused.status, 1);
        EXPECT_NE(refused.errors.find(packet_path() + " is damaged: message 2 at byte"), std::string::npos)
            << refused.errors;
        EXPECT_NE(refused.errors.find("(2 defects), not changed"), std::string::npos) << refused.errors;
        EXPECT_EQ(folder_state(queue.path()), before);
        EXPECT_TRUE(directory_listing(work.path()).empty());
    }
    const Deleted matching = run_delete({"--delete-matching", "title=goes", packet_path().c_str()});
    EXPECT_EQ(matching.status, 1);
    EXPECT_EQ(folder_state(queue.path()), before);

    const Deleted forced = run_delete({"--delete", "1", "--force", packet_path().c_str()});
    EXPECT_EQ(forced.status, 0) << forced.errors;
    EXPECT_EQ(read_bytes(packet_path()), rebuilt(packet, {1, 2}));
    EXPECT_NE(forced.out.find(packet_path() + "\t1 deleted\t2 kept\t2 damaged kept\n"), std::string::npos)
        << forced.out;

    const Deleted json = run_delete({"--delete", "1", "--force", "--json", packet_path().c_str()});
    EXPECT_EQ(json.status, 0) << json.errors;
    EXPECT_NE(json.out.find("\"number\":1,"), std::string::npos);
    EXPECT_NE(json.out.find("\"damage\":[{\"offset\":"), std::string::npos) << json.out;   // the damaged message that went
    EXPECT_NE(json.out.find("\"deleted\":1,\"kept\":1,\"damaged_kept\":1}"), std::string::npos) << json.out;

    // A text file taken for a packet.
    write_text(packet_path(), std::string(300, 'R') + "\n");
    const Deleted readme = run_delete({"--delete", "1", packet_path().c_str()});
    EXPECT_EQ(readme.status, 1);
    EXPECT_EQ(fs::file_size(packet_path()), 301u);
}

// A report that cannot be written does not undo the deletion: the packet is
// saved, and the status and one line say that the report is missing.
TEST_F(Deletion, AReportThatCannotBeWrittenIsAFailureButThePacketIsSaved) {
    const PacketBuilder packet = six_messages();
    struct Case {
        std::vector<const char*> options;
        Bytes after;
        const char* line;
    };
    const Case cases[] = {
        {{"--delete", "1"}, rebuilt(packet, {1, 2, 3, 4, 5}),
         "netloupe: can't write the report (No space left on device); the deletions were saved all the same\n"},
        {{"--delete", "1", "--json"}, rebuilt(packet, {1, 2, 3, 4, 5}),
         "netloupe: can't write the report (No space left on device); the deletions were saved all the same\n"},
        {{"--delete", "1", "--dry-run"}, packet.bytes(),
         "netloupe: can't write the report (No space left on device); nothing was changed\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.options));
        write_packet(packet);
        const std::string path = packet_path();
        std::vector<const char*> args = c.options;
        args.push_back(path.c_str());
        const cli::CommandLine line = command_line(args);
        std::FILE* full = std::fopen("/dev/full", "w");
        ASSERT_NE(full, nullptr);
        std::FILE* errors = std::tmpfile();
        const packet::NetworkTable networks{{"DIRECTmail", "ALPHANET"}};
        EXPECT_EQ(cli::run_deletion(line, networks, {full, errors, false, platform::ColourMode::ansi8}), 1);
        EXPECT_EQ(file_contents(errors), c.line);
        std::fclose(full);
        std::fclose(errors);
        EXPECT_EQ(read_bytes(packet_path()), c.after);
    }
}

TEST_F(Deletion, NumbersPastTheEndWriteNothing) {
    const PacketBuilder packet = six_messages();
    write_packet(packet);
    const auto before = folder_state(queue.path());
    const Deleted run = run_delete({"--delete", "2,7", packet_path().c_str()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.errors, "netloupe: " + packet_path() + " has no message 7 (it holds 6)\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder_state(queue.path()), before);
    const Deleted bad = run_delete({"--delete-matching", "title=(", packet_path().c_str()});
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.errors, "netloupe: --delete-matching title=: missing closing parenthesis at character 2 of the "
                          "pattern\n");
    EXPECT_EQ(folder_state(queue.path()), before);
}

// A zipped packet goes out through PKUNZIP and back through PKZIP: its entry
// holds the kept records, every other entry stays as it was (stored bytes,
// CRC, time), and the unpacked copy is gone. A file of the entry's name in
// the current directory is never touched: that packet is refused.
TEST_F(Deletion, AZippedPacketIsEditedThroughTheArchivers) {
    const PacketBuilder packet = six_messages();
    const std::string archive = queue.file("Z0000012.345");
    make_zip(archive, {{"OTHER.TXT", "another entry, deflated", 794581000},
                       {"A0000012.345", as_text(packet.bytes()), 794581508},
                       {"B0000012.345", "stored as it is", 794581600, false}});
    const std::vector<ZipEntryState> before = zip_contents(archive);
    const std::string entry = archive + ":a0000012.345";

    write_text(work.file("A0000012.345"), "mine");
    const Deleted refused = run_delete({"--delete", "1", entry.c_str()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.errors, "netloupe: Can't edit " + entry +
                                  ": there is already a file named a0000012.345 in the current directory\n");
    EXPECT_EQ(read_text(work.file("A0000012.345")), "mine");
    EXPECT_EQ(zip_contents(archive), before);
    fs::remove(work.file("A0000012.345"));

    const Deleted run = run_delete({"--delete-matching", "title=weekly", entry.c_str()});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(numbers_in(run.out), (std::vector<int>{1, 3}));
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[1].content, as_text(rebuilt(packet, {1, 3, 4, 5})));
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

// A zip time has a two-second step: an entry stamped in the save's own step
// (a second deletion right after the first) or ahead of it (a node whose
// clock runs ahead) is not older than the saved copy, and still takes the
// change, every time, and nothing stays in the current directory.
TEST_F(Deletion, AZippedPacketTakesEverySaveWhateverItsEntrysTime) {
    const PacketBuilder packet = six_messages();
    const std::string archive = queue.file("Z0000012.345");
    const std::string entry = archive + ":A0000012.345";
    const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
    struct Case {
        const char* what;
        std::int64_t entry_time;
    };
    const Case cases[] = {
        {"the entry stamped in this two-second step", (now + 2) / 2 * 2},
        {"the entry stamped a year ahead", now + 366 * 86400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_zip(archive, {{"A0000012.345", as_text(packet.bytes()), c.entry_time},
                           {"B0000012.345", "another packet", c.entry_time}});
        const std::vector<ZipEntryState> before = zip_contents(archive);

        const Deleted first = run_delete({"--delete", "2", entry.c_str()});
        EXPECT_EQ(first.status, 0) << first.errors;
        EXPECT_EQ(first.errors, "");
        // At once the same again: the second deletion goes in on top of the first.
        const Deleted second = run_delete({"--delete", "1", entry.c_str()});
        EXPECT_EQ(second.status, 0) << second.errors;
        EXPECT_EQ(second.errors, "");

        const std::vector<ZipEntryState> after = zip_contents(archive);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(after[0].content, as_text(rebuilt(packet, {2, 3, 4, 5})));
        EXPECT_EQ(after[1], before[1]);
        EXPECT_TRUE(directory_listing(work.path()).empty());
    }
}

// The command-line modes take no terminal and set no console: nothing of
// theirs reaches for the screen, which without a console is a clear failure.
TEST_F(Deletion, TheCommandLineModesRunWithNoConsole) {
    platform::set_console(nullptr);
    EXPECT_THROW(platform::console(), std::logic_error);

    const PacketBuilder packet = six_messages();
    write_packet(packet);
    const std::string archive = queue.file("Z0000012.345");
    make_zip(archive, {{"A0000012.345", as_text(packet.bytes()), 794581508}});
    const packet::NetworkTable networks{{"DIRECTmail", "ALPHANET"}};
    for (const std::string& path : {packet_path(), archive + ":a0000012.345"}) {
        SCOPED_TRACE(path);
        const Inspection list = inspect({"--list", path.c_str()}, networks);
        EXPECT_EQ(list.status, 0) << list.errors;
        EXPECT_EQ(numbers_in(list.out, 0), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        const Inspection show = inspect({"--show", "2", path.c_str()}, networks);
        EXPECT_EQ(show.status, 0) << show.errors;
        EXPECT_NE(show.out.find("Title     : "), std::string::npos) << show.out;
        const Deleted deleted = run_delete({"--delete", "1", path.c_str()});
        EXPECT_EQ(deleted.status, 0) << deleted.errors;
        EXPECT_EQ(numbers_in(inspect({"--list", path.c_str()}, networks).out, 0), (std::vector<int>{1, 2, 3, 4, 5}))
            << "one message is gone";
    }
}

// Another program changes the packet while it is edited (just before the
// save): it is not overwritten, status 2, and the next packet is still done.
TEST_F(Deletion, APacketChangedMeanwhileIsNotOverwritten) {
    const PacketBuilder packet = six_messages();
    write_packet(packet);
    const std::string other = queue.file("P0000077.001");
    write_bytes(other, packet.bytes());
    const std::string archive = queue.file("Z0000012.345");
    make_zip(archive, {{"A0000012.345", as_text(packet.bytes()), 794581508}});
    const Bytes changed = rebuilt(packet, {0, 1, 2, 3, 4, 5, 0});

    cli::DeletionHooks hooks;
    hooks.before_save = [&](const std::string& file) {
        if (file == packet_path()) write_bytes(file, changed);
    };
    const Deleted run = run_delete({"--delete", "2", packet_path().c_str()}, hooks);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "netloupe: Packet " + packet_path() + " was changed by another program, changes aborted.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(read_bytes(packet_path()), changed);
    EXPECT_TRUE(directory_listing(work.path()).empty());

    const Deleted two = run_delete({"--delete-matching", "from=spammer", packet_path().c_str(), other.c_str()}, hooks);
    EXPECT_EQ(two.status, 2);
    EXPECT_EQ(read_bytes(other), rebuilt(packet, {0, 2, 3, 4, 5}));
    EXPECT_EQ(two.out.find(packet_path()), std::string::npos) << two.out;

    // The archive rewritten by another program while its packet is out: not updated.
    const std::string entry = archive + ":A0000012.345";
    hooks.before_save = [&](const std::string&) {
        make_zip(archive, {{"A0000012.345", as_text(changed), 794581508}});
    };
    const std::vector<ZipEntryState> replaced = [&] {
        hooks.before_save("");
        return zip_contents(archive);
    }();
    const Deleted zipped = run_delete({"--delete", "1", entry.c_str()}, hooks);
    EXPECT_EQ(zipped.status, 2);
    EXPECT_EQ(zipped.errors, "netloupe: Packet " + entry + " was changed by another program, changes aborted.\n");
    EXPECT_EQ(zip_contents(archive), replaced);
    EXPECT_TRUE(directory_listing(work.path()).empty());

    // One packet that cannot be read and one changed: 1.
    hooks.before_save = [&](const std::string& file) { write_bytes(file, changed); };
    const std::string missing = queue.file("NONE");
    const Deleted both = run_delete({"--delete-matching", "title=.", missing.c_str(), other.c_str()}, hooks);
    EXPECT_EQ(both.status, 1);
}

// A packet whose folder is full cannot be replaced: its changes stay in
// NETLOUPE.TMP, and the run stops there, so that no later save takes that
// name; the packets after it are named and left as they are, status 1. The
// same when the packets are a network's.
TEST_F(Deletion, ARunStopsAtThePacketWhoseChangesStayInTheCopy) {
    PacketBuilder packet;
    for (char c : {'a', 'b', 'c'})
        packet.add(TestMessage{.title = c == 'a' ? "Drop" : "Keep", .text = std::string(12000, c)});
    for (const bool network : {false, true}) {
        SCOPED_TRACE(network ? "NETWORKID=1" : "two packets named");
        SmallDisk disk("size=192k");
        if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
        ASSERT_TRUE(write_sys_paths(disk.file("SYSPATHS.CFG"), disk.file("")));
        write_text(disk.file("NET.1"), "NETDIR=" + disk.file("") + "\r\nCLIENT=900\r\nCLIENT=12345\r\n");
        write_bytes(disk.file("STATUS.NET"), {});
        const ScopedEnv vbbs{"VBBS", disk.file("")};
        const std::string first = disk.file("P0000000.900"), second = disk.file("P0000012.345");
        write_bytes(first, packet.bytes());
        write_bytes(second, packet.bytes());
        disk.fill_leaving(8 * 1024);   // less than a new packet needs

        const std::vector<const char*> args =
            network ? std::vector<const char*>{"--delete-matching", "title=drop", "NETWORKID=1"}
                    : std::vector<const char*>{"--delete-matching", "title=drop", first.c_str(), second.c_str()};
        const Deleted run = run_delete(args);
        EXPECT_EQ(run.status, 1);
        // A network's packets are named by the packet folder and a backslash.
        const std::string shown_first = network ? disk.file("") + "\\P0000000.900" : first;
        const std::string shown_second = network ? disk.file("") + "\\P0000012.345" : second;
        const std::string kept_line =
            "netloupe: Can't replace " + shown_first + " (No space left on device), changes kept in NETLOUPE.TMP.\n";
        const std::string stop_line = "netloupe: Stopped before " + shown_second +
                                      ": NETLOUPE.TMP holds the changes of " + shown_first +
                                      ", which another save would overwrite\n";
        EXPECT_EQ(run.errors, kept_line + stop_line);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(read_bytes(first), packet.bytes());
        EXPECT_EQ(read_bytes(second), packet.bytes());
        EXPECT_EQ(read_bytes(work.file("NETLOUPE.TMP")), rebuilt(packet, {1, 2}));
        fs::remove(work.file("NETLOUPE.TMP"));
    }
}

// NETWORKID=x: every waiting packet of the network, loose and zipped, each
// line led by node, packet and archive as --list NETWORKID=x leads them.
TEST_F(Deletion, EveryWaitingPacketOfANetwork) {
    TempDir host;
    fs::create_directories(host.path() / "NET" / "PKTS");
    ASSERT_TRUE(write_sys_paths(host.file("SYSPATHS.CFG"), (host.path() / "NET").string()));
    const std::string pkts = (host.path() / "NET" / "PKTS").string();
    write_text(host.file("NET/NET.1"), "NETDIR=" + pkts + "\r\nCLIENT=12345\r\nCLIENT=900\r\n");
    write_bytes(host.file("NET/PKTS/STATUS.NET"), {});
    const ScopedEnv vbbs{"VBBS", host.path().string()};

    const PacketBuilder packet = six_messages();
    write_bytes(pkts + "/P0000012.345", packet.bytes());
    write_bytes(pkts + "/P0000000.900", packet.bytes());
    make_zip(pkts + "/Z0000012.345", {{"A0000012.345", as_text(packet.bytes()), 794581508},
                                      {"B0000012.345", as_text(packet.bytes()), 794581508}});

    const Deleted dry = run_delete({"--dry-run", "--delete-matching", "from=spammer", "NETWORKID=1"});
    EXPECT_EQ(dry.status, 0) << dry.errors;
    EXPECT_EQ(dry.out.substr(0, dry.out.find('\t', dry.out.find('\t', dry.out.find('\t') + 1) + 1) + 1),
              "12345\tP0000012.345\t\t");
    EXPECT_EQ(numbers_in(dry.out, 3), (std::vector<int>{2, 2, 2, 2}));

    const Deleted run = run_delete({"--delete-matching", "from=spammer", "--delete-matching", "title=^node", "NETWORKID=1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_NE(run.out.find("12345\tB0000012.345\tZ0000012.345\t2 deleted\t4 kept\n"), std::string::npos) << run.out;
    const Bytes kept = rebuilt(packet, {0, 2, 3, 5});
    EXPECT_EQ(read_bytes(pkts + "/P0000012.345"), kept);
    EXPECT_EQ(read_bytes(pkts + "/P0000000.900"), kept);
    const std::vector<ZipEntryState> entries = zip_contents(pkts + "/Z0000012.345");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].content, as_text(kept));
    EXPECT_EQ(entries[1].content, as_text(kept));
    EXPECT_TRUE(directory_listing(work.path()).empty());

    const Deleted bad = run_delete({"--delete-matching", "title=x", packet_path().c_str(), "NETWORKID=7"});
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.errors, "netloupe: Bad NETWORKID=\n");
}
