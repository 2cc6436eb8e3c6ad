// A zip archive named where a packet belongs (a node's archive without
// :ENTRY) is never read or written as a packet: the packet store refuses it
// when it opens the file, with the text that names the fix, and every request
// of the command line gives that one line and leaves the archive as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archive/packet_or_archive.h"
#include "cli/packet_deletion.h"
#include "packet/failure.h"
#include "platform/files/files.h"
#include "support/inspection.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace {

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

std::string refusal(const std::string& shown) {
    return shown + " is a zip archive; name a packet in it as ARCHIVE:ENTRY";
}

PacketBuilder two_messages() {
    PacketBuilder packet;
    packet.add({.title = "First"}).add({.title = "Second"});
    return packet;
}

// One run of the command line in this process, as netloupe's main runs it.
Inspection run_command(std::vector<const char*> args) {
    const cli::CommandLine line = command_line(args);
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    const packet::NetworkTable networks{{"DIRECTmail", "ALPHANET"}};
    const cli::InspectorOutput output{out, errors, false, platform::ColourMode::ansi8};
    Inspection run;
    run.status = line.request == cli::Request::delete_messages ? cli::run_deletion(line, networks, output)
                                                               : cli::run_inspector(line, networks, output);
    run.out = file_contents(out);
    run.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return run;
}

class ZipArchiveAsPacket : public ::testing::Test {
protected:
    TempDir queue;   // where the node's files lie
    TempDir work;    // the current directory
    ScopedCurrentDir cwd{work.path()};
};

TEST_F(ZipArchiveAsPacket, ToldByItsFirstBytesAndByOpeningAsAnArchive) {
    const std::string packet_bytes = as_text(two_messages().bytes());
    const std::string node_archive = queue.file("Z0000012.345");
    make_zip(node_archive, {{"P0000012.345", packet_bytes, 794581508}, {"Q0000012.345", packet_bytes, 794581600, false}});
    const std::string empty_archive = queue.file("EMPTY.ZIP");
    write_text(empty_archive, std::string("PK\x05\x06", 4) + std::string(18, '\0'));
    // A packet whose first sender number reads "PK\3\4": a packet all the same.
    PacketBuilder look_alike;
    look_alike.add({.from_user = 0x04034B50, .title = "Looks like a zip"});
    const std::string look_alike_path = queue.file("P0000099.999");
    write_bytes(look_alike_path, look_alike.bytes());
    // A damaged archive, cut before its directory: no archive opens from it.
    const std::string cut_path = queue.file("CUT.ZIP");
    write_text(cut_path, read_text(node_archive).substr(0, 60));
    // Bytes before the archive (a self-extracting one): not named as a packet by mistake.
    const std::string prefixed = queue.file("PREFIXED");
    write_text(prefixed, "MZ" + read_text(node_archive));
    write_bytes(queue.file("PACKET"), two_messages().bytes());

    struct Case {
        const char* name;
        std::string path;
        bool archive;
    };
    const Case cases[] = {
        {"a node's archive", node_archive, true},
        {"an empty archive", empty_archive, true},
        {"a packet", queue.file("PACKET"), false},
        {"a packet that starts as a zip would", look_alike_path, false},
        {"an archive cut short", cut_path, false},
        {"an archive after other bytes", prefixed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::File file;
        ASSERT_TRUE(file.open(c.path, platform::File::Mode::read));
        ASSERT_TRUE(file.seek(7));
        EXPECT_EQ(archive::holds_zip_archive(file), c.archive);
        EXPECT_EQ(file.tell(), 7) << "the file is where it was";

        // The same bytes in memory, as an archive's entry is looked into.
        platform::File in_memory;
        const std::string bytes = read_text(c.path);
        ASSERT_TRUE(in_memory.open_memory("ENTRY", std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        EXPECT_EQ(archive::holds_zip_archive(in_memory), c.archive);

        try {
            archive::refuse_zip_archive(file, "SHOWN");
            EXPECT_FALSE(c.archive) << "not refused";
        } catch (const packet::Failure& failure) {
            EXPECT_TRUE(c.archive) << "refused: " << failure.message;
            EXPECT_EQ(failure.message, refusal("SHOWN"));
            EXPECT_EQ(failure.status, 255);
            EXPECT_EQ(failure.kind, packet::FailureKind::not_a_packet);
        }
    }
}

TEST_F(ZipArchiveAsPacket, EveryRequestGivesOneLineWritesNothingAndLeavesTheArchive) {
    const std::string packet_bytes = as_text(two_messages().bytes());
    const std::string archive = queue.file("Z0000012.345");
    make_zip(archive, {{"P0000012.345", packet_bytes, 794581508}, {"Q0000012.345", packet_bytes, 794581600}});
    // An entry that is itself an archive is no packet either.
    const std::string nested = queue.file("Z0000099.999");
    make_zip(nested, {{"P0000099.999", read_text(archive), 794581508}});
    const std::string nested_entry = nested + ":P0000099.999";
    const Bytes archive_before = read_bytes(archive), nested_before = read_bytes(nested);
    const std::int64_t modified = mtime_of(archive);

    struct Case {
        std::vector<std::string> request;   // before the packet
        std::string packet;
    };
    std::vector<Case> cases;
    for (const std::string& packet : {archive, nested_entry}) {
        for (std::vector<std::string> request : std::vector<std::vector<std::string>>{
                 {"--list"},
                 {"--list", "--json"},
                 {"--show", "1"},
                 {"--show", "1", "--plain"},
                 {"--delete", "1"},
                 {"--delete", "1-2", "--dry-run"},
                 {"--delete", "1", "--json"},
                 {"--delete-matching", "title=."},
                 {"--delete-matching", "from=.", "--dry-run", "--json"},
             })
            cases.push_back({request, packet});
    }
    for (const Case& c : cases) {
        std::vector<std::string> args = c.request;
        args.push_back(c.packet);
        std::vector<const char*> argv;
        std::string shown;
        for (const std::string& a : args) {
            argv.push_back(a.c_str());
            shown += a + " ";
        }
        SCOPED_TRACE(shown);
        const Inspection run = run_command(argv);
        EXPECT_EQ(run.status, 1);
        // A deletion's JSON is the array of what it did, for any number of packets.
        const bool deletion_json = c.request[0].rfind("--delete", 0) == 0 &&
                                   std::find(args.begin(), args.end(), "--json") != args.end();
        EXPECT_EQ(run.out, deletion_json ? "[]\n" : "") << "no line of a message";
        EXPECT_EQ(run.errors, "netloupe: " + refusal(c.packet) + "\n");
        EXPECT_EQ(read_bytes(archive), archive_before);
        EXPECT_EQ(read_bytes(nested), nested_before);
        EXPECT_TRUE(directory_listing(work.path()).empty()) << "nothing unpacked, no NETLOUPE.TMP";
    }
    EXPECT_EQ(mtime_of(archive), modified);

    // Named as ARCHIVE:ENTRY, the same archive's packets are read and edited.
    const std::string entry = archive + ":P0000012.345";
    const Inspection list = run_command({"--list", entry.c_str()});
    EXPECT_EQ(list.status, 0) << list.errors;
    EXPECT_NE(list.out.find("\tSecond\t"), std::string::npos) << list.out;
    const Inspection deleted = run_command({"--delete", "1", entry.c_str()});
    EXPECT_EQ(deleted.status, 0) << deleted.errors;
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].content, as_text(two_messages().record_bytes(1)));
    EXPECT_EQ(after[1].content, packet_bytes);
}

}  // namespace
