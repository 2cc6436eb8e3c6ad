#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/file.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>
#include <filesystem>
#include <set>

#include "app/packet_session.h"
#include "packet/open_packet.h"
#include "packet/packet_save.h"
#include "packet/packet_scan.h"
#include "platform/files/directory_lock.h"
#include "platform/files/disk_sync.h"
#include "platform/files/files.h"
#include "support/packet_test.h"
#include "support/small_disk.h"
#include "support/zip_fixture.h"

namespace fs = std::filesystem;

namespace {

// A relative name, so the file lies in the current directory, which the fixture makes the same as
// the one files_here() lists.
constexpr char kPacket[] = "P0000012.345";

// Three records of different kinds: a distribution list and reserved bytes, a
// malformed one whose title is longer than its field, and a plain one.
PacketBuilder three_records() {
    // The odd reserved values are there for the byte comparisons: a save that rebuilt the header
    // from known fields instead of copying it would lose them and fail.
    TestMessage listed{.from_user = 3, .distribution = {10, 20, 30}, .text = "first\r\n"};
    listed.reserved_16[0] = 0x99;
    listed.reserved_56[1] = 0x56;
    listed.reserved_60[0] = 0x60;
    PacketBuilder packet;
    packet.add(listed)
        .add(TestMessage{.title = std::string(90, 'L'), .text = "second"})
        .add(TestMessage{.subtype = 105, .title = "Third", .from_node = "7", .text = "third"});
    return packet;
}

// Builds the file expected after a save by putting the surviving records end to end, since a
// packet carries nothing between or around its records in these tests.
Bytes join(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// Whether `condition` comes to hold within a bound far beyond any wait it
// stands for (a handshake between threads, not a measure of time).
bool eventually(const std::function<bool()>& condition) {
    for (int i = 0; i < 20000; ++i) {
        if (condition()) return true;
        ::poll(nullptr, 0, 1);
    }
    return condition();
}

// Another program begins to wait for a lock this one holds.
std::function<bool()> another_waits_for_a_lock() {
    const std::int64_t before = platform::lock_waits();
    return [before] { return platform::lock_waits() > before; };
}

// `work` on a thread of its own whose current directory is `directory`, as
// another program started there; the rest of the test keeps its own.
std::thread in_directory(const std::string& directory, std::function<void()> work) {
    return std::thread([directory, work = std::move(work)] {
        if (::unshare(CLONE_FS) != 0 || ::chdir(directory.c_str()) != 0) {
            ADD_FAILURE() << "cannot work in " << directory << ": " << std::strerror(errno);
            return;
        }
        work();
    });
}

// The packet at `path` opened and scanned, as a session holds it while the viewer runs.
packet::OpenPacket opened_packet(const std::string& path) {
    packet::OpenPacket open;
    EXPECT_TRUE(open.file.open(path, platform::File::Mode::read));
    open.path = path;
    open.opened = open.file.stamp().value_or(platform::FileStamp{});
    open.length = open.opened.size;
    packet::ProgressReport silent;
    packet::scan_packet(open, silent);
    return open;
}

// Calls `at_end` when the copy is written, the save's locks held.
class ProgressAtEnd : public packet::ProgressReport {
public:
    explicit ProgressAtEnd(std::function<void()> at_end) : at_end_(std::move(at_end)) {}
    void finished() override { at_end_(); }

private:
    std::function<void()> at_end_;
};

}  // namespace

class ProcessPacketTest : public PacketTest {
protected:
    void SetUp() override {
        PacketTest::SetUp();
    }

    // Runs the session on `path` with the viewer stand-in below.
    // Throws the failure a packet that cannot be opened returns, as file mode does.
    void process(const std::string& path) {
        const std::optional<packet::Failure> failure = app::run_packet_session(path, zip, [this](packet::OpenPacket& open) {
            ++viewer_runs;
            packet_name = open.name;
            for (std::size_t i : marked) open.index[i].deleted ^= 1;
            if (flip_count > 0) open.changed = true;
            if (during_view) during_view();
        });
        if (failure) throw *failure;
    }

    // The viewer stand-in flips these marks (and sets the changed flag when any flip happens).
    void user_flips(std::vector<std::size_t> entries, int flips = -1) {
        // With the default of -1 the flip count is the number of entries, so {1, 1} counts as 2
        // although no mark ends up changed. Passing 0 would flip marks without setting the changed
        // flag.
        marked = std::move(entries);
        flip_count = flips >= 0 ? flips : static_cast<int>(marked.size());
    }

    // Lists one level and includes directories, so comparing the whole set also catches stray
    // temporary files, which a check for one known name would miss.
    std::set<std::string> files_here() const {
        std::set<std::string> names;
        for (auto& entry : fs::directory_iterator(dir.path())) names.insert(entry.path().filename().string());
        return names;
    }

    std::vector<std::size_t> marked;
    // Kept apart from the marks because the session is told that something was flipped, not
    // whether the end result differs.
    int flip_count = 0;
    int viewer_runs = 0;
    std::function<void()> during_view;
    std::string packet_name;                  // the open packet's name, as the viewer saw it
    std::optional<packet::ZipOrigin> zip;     // set for a packet unpacked from an archive
};

// No key is queued, so a question asked by mistake would also end the run with KeyScriptExhausted.
TEST_F(ProcessPacketTest, NoMarkFlippedAsksNothingAndLeavesThePacket) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    // Comparing the stamp as well as the bytes shows that the file was not rewritten with the same
    // content.
    const auto before = platform::file_stamp(kPacket);

    process(kPacket);

    EXPECT_EQ(viewer_runs, 1);
    EXPECT_EQ(packet_name, "P0000012.345");
    EXPECT_EQ(platform::file_stamp(kPacket), before);
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());
    EXPECT_EQ(files_here(), std::set<std::string>{kPacket});
    EXPECT_FALSE(screen_shows("Save changes"));
}

TEST_F(ProcessPacketTest, PacketNameIsTheUpperCasedPath) {
    write_bytes("p0000012.345", three_records().bytes());
    process("p0000012.345");
    EXPECT_EQ(packet_name, "P0000012.345");
}

// 13 is the Enter key, which takes the capital Y offered in the prompt. The case with five keys
// shows that four unrelated ones neither answer the question nor end it.
TEST_F(ProcessPacketTest, AnswersToTheQuestion) {
    struct Case {
        std::vector<int> keys;
        bool saved;
    };
    const Case cases[] = {
        {{'Y'}, true},
        {{'y'}, true},
        {{13}, true},
        {{'N'}, false},
        {{'n'}, false},
        // Other keys are ignored until one of the three comes.
        {{'x', 27, -72, ' ', 'Y'}, true},
        {{'q', -83, 'n'}, false},
    };
    const PacketBuilder packet = three_records();
    const Bytes without_middle = join({packet.record_bytes(0), packet.record_bytes(2)});
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.keys));
        // Written afresh for each case, because a case that saves leaves a packet of two records
        // behind.
        write_bytes(kPacket, packet.bytes());
        user_flips({1});
        for (int key : c.keys) console->add_key(key);

        process(kPacket);

        // Nothing left in the queue means that the ignored keys were really read, and that the
        // reading went on up to the answer.
        EXPECT_EQ(console->keys_left(), 0u);
        EXPECT_EQ(read_bytes(kPacket), c.saved ? without_middle : packet.bytes());
        EXPECT_EQ(files_here(), std::set<std::string>{kPacket});
        EXPECT_EQ(console->cursor_shape(), platform::CursorShape::hidden);
    }
}

// The mouse is no answer: only the keys decide.
TEST_F(ProcessPacketTest, AClickIsNoAnswerToTheQuestion) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    user_flips({1});
    console->add_click(30, 11);
    console->add_wheel(30, 11, false);
    console->add_key('n');
    process(kPacket);
    EXPECT_EQ(console->keys_left(), 0u);
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());
}

// The copy is on the disk before it takes the packet's place, and the rename
// is made durable by syncing the directory it happened in.
TEST_F(ProcessPacketTest, SavingSyncsTheCopyThenTheDirectory) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());

    // This half opens and scans the packet by hand so that the counters can be read between
    // writing the copy and renaming it, a point the full session gives no access to.
    packet::OpenPacket open;
    ASSERT_TRUE(open.file.open(kPacket, platform::File::Mode::read));
    open.length = open.file.length();
    packet::ProgressReport silent;
    packet::scan_packet(open, silent);
    open.index[1].deleted = 1;
    // The counters keep running through the process, so only differences between two readings mean
    // anything.
    const platform::SyncCounts before_copy = platform::sync_counts();
    packet::write_packet_copy(open, silent);
    const platform::SyncCounts after_copy = platform::sync_counts();
    EXPECT_EQ(after_copy.files - before_copy.files, 1) << "the copy is synced once, before anything is renamed";
    EXPECT_EQ(after_copy.directories, before_copy.directories);
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());
    // Closes the packet and removes the copy so that the full session below starts from a
    // directory holding just the packet.
    open.file.close();
    platform::remove_file(packet::kPacketCopyName);

    user_flips({1});
    console->add_key('Y');
    const platform::SyncCounts before_save = platform::sync_counts();
    process(kPacket);
    const platform::SyncCounts after_save = platform::sync_counts();
    // Lower bounds are enough here, because a whole save may sync more than once. The exact count
    // for the copy was checked above.
    EXPECT_GE(after_save.files - before_save.files, 1);
    EXPECT_GE(after_save.directories - before_save.directories, 1) << "the rename is synced in its directory";
    EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(0), packet.record_bytes(2)}));
}

TEST_F(ProcessPacketTest, QuestionBoxLeavesTheScreenAsItWas) {
    write_bytes(kPacket, three_records().bytes());
    // A pattern in the cells shows up a box that is erased to blanks instead of being replaced by
    // what it covered.
    console->fill_pattern();
    const std::string before = console->text();
    user_flips({0});
    console->add_key('N');

    process(kPacket);

    EXPECT_EQ(console->text(), before);
}

TEST_F(ProcessPacketTest, QuestionWaitsInItsBoxWithTheNormalCursor) {
    write_bytes(kPacket, three_records().bytes());
    user_flips({0});   // and no key for the answer

    // The exception leaves the session in the middle of the question, so the box and the cursor
    // can be examined as the user would see them while it waits.
    EXPECT_THROW(process(kPacket), platform::KeyScriptExhausted);

    EXPECT_TRUE(screen_shows("│Save changes [Y/n]? │"));
    // On an 80 by 25 screen (80 - 22) / 2 = 29 and (25 - 3) / 2 = 11, which makes this cell the
    // box's top left corner.
    EXPECT_EQ(console->attr_at(29, 11), 0x1F);   // 22 x 3, centred, bright white on blue
    EXPECT_EQ(console->cursor_shape(), platform::CursorShape::normal);
    EXPECT_EQ(read_bytes(kPacket), three_records().bytes());
}

TEST_F(ProcessPacketTest, MarkFlippedOnAndOffRewritesEveryRecordByteForByte) {
    PacketBuilder packet = three_records();
    packet.add_raw(Bytes(61, 0x01));   // trailing bytes are no record and are dropped
    write_bytes(kPacket, packet.bytes());
    // Entry 1 ends unmarked, but the flip count of 2 still sets the changed flag. The question is
    // therefore asked, and Y rewrites the packet with its three records and without the 61 extra
    // bytes.
    user_flips({1, 1});
    console->add_key('Y');

    process(kPacket);

    EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(0), packet.record_bytes(1), packet.record_bytes(2)}));
}

TEST_F(ProcessPacketTest, KeptRecordsAreCopiedByteForByteWhateverIsDeletedAround) {
    // Kept records are copied in runs: runs that start and end at every kind
    // of place, in a packet of several megabytes; the last record's text runs
    // past the end of the file.
    PacketBuilder packet;
    // Record sizes vary on purpose, so that offsets do not repeat at a steady step: distribution
    // lists hold 0 to 4 entries and texts 1000 to 3999 bytes. For i = 100 the text has 1000 + 3700
    // % 3000 = 1700 bytes.
    for (int i = 0; i < 1500; ++i)
        packet.add(TestMessage{.distribution = std::vector<std::int32_t>(static_cast<std::size_t>(i % 5), i),
                               .title = "Message " + std::to_string(i),
                               .text = std::string(static_cast<std::size_t>(1000 + i * 37 % 3000), 'a' + i % 26)});
    // The header claims 900 text bytes and the file supplies 9, so the end of this record has to
    // come from the file's length and not from its header.
    packet.add(TestMessage{.text = "cut short", .text_length = 900});
    const std::size_t count = packet.records().size();
    struct Case {
        const char* deleted;
        std::vector<std::size_t> marks;
    };
    // With 1501 records every_other takes 0, 2, ... 1500, both ends included, and leaves runs of a
    // single record. all_but_ends leaves two runs, one at the very start and one at the very end.
    std::vector<std::size_t> every_other, all_but_ends;
    for (std::size_t i = 0; i < count; i += 2) every_other.push_back(i);
    for (std::size_t i = 1; i + 1 < count; ++i) all_but_ends.push_back(i);
    const Case cases[] = {
        {"the first", {0}},
        {"the last", {count - 1}},
        {"one in the middle", {700}},
        {"neighbours and a lone one", {10, 11, 12, 400, 1499}},
        {"every other", every_other},
        {"all but the first and last", all_but_ends},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        write_bytes(kPacket, packet.bytes());
        user_flips(c.marks);
        console->add_key('Y');

        process(kPacket);

        // The expected file is built record by record, independently of how the save groups its
        // copying into runs.
        Bytes wanted;
        for (std::size_t i = 0; i < count; ++i) {
            if (std::find(c.marks.begin(), c.marks.end(), i) != c.marks.end()) continue;
            const Bytes record = packet.record_bytes(i);
            wanted.insert(wanted.end(), record.begin(), record.end());
        }
        ASSERT_EQ(read_bytes(kPacket), wanted);
    }
}

// Renaming the copy onto the path as given would put a regular file where the link was and leave
// the target with its old content. The two checks at the end rule out both effects.
TEST_F(ProcessPacketTest, PacketOpenedThroughALinkIsSavedIntoItsTarget) {
    fs::create_directories("queue");
    const PacketBuilder packet = three_records();
    write_bytes("queue/P0000001.001", packet.bytes());
    fs::create_symlink("queue/P0000001.001", "LINK.PKT");
    user_flips({0});
    console->add_key('Y');

    process("LINK.PKT");

    EXPECT_TRUE(fs::is_symlink("LINK.PKT"));
    EXPECT_EQ(read_bytes("queue/P0000001.001"), join({packet.record_bytes(1), packet.record_bytes(2)}));
}

// The saved packet is a newly created file, so its mode would follow the creation defaults unless
// it were carried over from the old one.
TEST_F(ProcessPacketTest, SavedPacketKeepsItsPermissions) {
    write_bytes(kPacket, three_records().bytes());
    ASSERT_EQ(::chmod(kPacket, 0640), 0);
    user_flips({1});
    console->add_key('Y');

    process(kPacket);

    struct stat after;
    ASSERT_EQ(::stat(kPacket, &after), 0);
    // The mask drops the file type bits and keeps the set-id and sticky bits, so one of those
    // appearing would fail the test too.
    EXPECT_EQ(after.st_mode & 07777, 0640u);
}


TEST_F(ProcessPacketTest, FullDiskOnThePacketsSideKeepsBothAndSaysWhy) {
    SmallDisk disk("size=64k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    PacketBuilder packet;
    for (char c : {'a', 'b', 'c'}) packet.add(TestMessage{.text = std::string(12000, c)});
    const std::string path = disk.file(kPacket);
    write_bytes(path, packet.bytes());
    write_bytes(disk.file("FILLER"), Bytes(20000, 0));   // leaves less room than the new packet needs
    user_flips({0});
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(path); });

    EXPECT_TRUE(says(failure, "No space left on device")) << failure.message;
    EXPECT_TRUE(says(failure, "changes kept in NETLOUPE.TMP.")) << failure.message;
    EXPECT_EQ(read_bytes(path), packet.bytes());
    EXPECT_EQ(read_bytes("NETLOUPE.TMP"), join({packet.record_bytes(1), packet.record_bytes(2)}));
}

// Run as root, the save creates a file that belongs to root. Without handing it back, the packet's
// real owner could lose access to it.
TEST_F(ProcessPacketTest, SavedPacketKeepsItsOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    write_bytes(kPacket, three_records().bytes());
    ASSERT_EQ(::chown(kPacket, 65534, 65534), 0);
    user_flips({1});
    console->add_key('Y');

    process(kPacket);

    struct stat after;
    ASSERT_EQ(::stat(kPacket, &after), 0);
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
}

// Deleting the last message leaves an empty file and not a removed one. The percentage counts
// records, deleted ones included, and rounds down: 100 / 3 = 33, 200 / 3 = 66, 300 / 3 = 100.
TEST_F(ProcessPacketTest, AllMarkedGivesAnEmptyPacketAndTheCountReachesAHundred) {
    write_bytes(kPacket, three_records().bytes());
    user_flips({0, 1, 2});
    console->add_key('Y');

    process(kPacket);

    EXPECT_TRUE(fs::exists(kPacket));
    EXPECT_EQ(fs::file_size(kPacket), 0u);
    std::vector<std::string> saving;
    // The recorder also holds what other boxes showed during the session, so the progress texts
    // are picked out by their wording and keep their order.
    for (const std::string& shown : recorder->shown)
        if (shown.find("Saving changes: ") != std::string::npos) saving.push_back(shown);
    ASSERT_EQ(saving.size(), 3u);
    EXPECT_NE(saving[0].find("│Saving changes: 33%    │"), std::string::npos);
    EXPECT_NE(saving[1].find("│Saving changes: 66%    │"), std::string::npos);
    EXPECT_NE(saving[2].find("│Saving changes: 100%   │"), std::string::npos);
    EXPECT_EQ(recorder->centre_attributes.back(), 0x4F);   // bright white on red
}

// Deleting the middle record moves the short one to a new offset, so the save has to copy its 5
// existing bytes without reading on for the 300 its header claims.
TEST_F(ProcessPacketTest, EmptyTextAndTextCutShortByTheEndOfTheFile) {
    PacketBuilder packet;
    packet.add(TestMessage{.text = ""}).add(TestMessage{.text = "gone"});
    // The last record says 300 text bytes, but the file ends after 5.
    packet.add(TestMessage{.text = "short", .text_length = 300});
    write_bytes(kPacket, packet.bytes());
    user_flips({1});
    console->add_key('Y');

    process(kPacket);

    // What exists is kept as it is; nothing is made up for the missing bytes.
    EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(0), packet.record_bytes(2)}));
}

// Whatever a damaged record holds, the save keeps its bytes exactly when
// another message goes: nothing of it is dropped or mended.
TEST_F(ProcessPacketTest, DamagedRecordsAreKeptByteForByte) {
    const Bytes sound = message_bytes(TestMessage{.title = "goes"});
    const Bytes full = message_bytes(TestMessage{.distribution = {1, 2, 3}});
    Bytes unended = message_header_bytes(TestMessage{.text = "", .text_length = 0});
    unended.insert(unended.end(), 350, 'A');
    const struct {
        const char* name;
        Bytes damaged;
    } cases[] = {
        {"text cut short", Bytes(full.begin(), full.end() - 3)},
        {"address block cut short", Bytes(full.begin(), full.begin() + 62 + 12 + 4)},
        {"list cut short", Bytes(full.begin(), full.begin() + 62 + 6)},
        {"strings without their NULs", unended},
        {"a title too long", message_bytes(TestMessage{.title = std::string(100, 'T')})},
        {"dist_count above 16383", message_bytes(TestMessage{.distribution = std::vector<std::int32_t>(16400, 5)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(kPacket, join({sound, c.damaged}));
        user_flips({0});
        console->add_key('Y');
        process(kPacket);
        EXPECT_EQ(read_bytes(kPacket), c.damaged);
    }
}

// The DOS spelling in capitals with backslashes has to find the lower-case file, and the name
// shown stays as it was typed. The copy is made in the current directory and must be gone from
// there once the packet is replaced.
TEST_F(ProcessPacketTest, PacketInAnotherDirectoryGetsTheCopyFromHere) {
    fs::create_directories("net/queue");
    const PacketBuilder packet = three_records();
    write_bytes("net/queue/p0000012.345", packet.bytes());
    user_flips({2});
    console->add_key('Y');

    process("NET\\QUEUE\\P0000012.345");

    EXPECT_EQ(read_bytes("net/queue/p0000012.345"), join({packet.record_bytes(0), packet.record_bytes(1)}));
    EXPECT_FALSE(fs::exists("NETLOUPE.TMP"));
    EXPECT_EQ(packet_name, "NET\\QUEUE\\P0000012.345");
}

TEST_F(ProcessPacketTest, AcrossFileSystemsThePacketIsStillReplaced) {
    if (!fs::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm";
    TempDir other("/dev/shm");
    struct stat here, there;
    ASSERT_EQ(::stat(dir.path().c_str(), &here), 0);
    ASSERT_EQ(::stat(other.path().c_str(), &there), 0);
    if (here.st_dev == there.st_dev) GTEST_SKIP() << "/dev/shm is on the work directory's file system";

    const PacketBuilder packet = three_records();
    const std::string path = other.file(kPacket);
    write_bytes(path, packet.bytes());
    // A complete copy an earlier save left here when it was killed while
    // copying it across: this save replaces it, and nothing is left.
    write_bytes("NETLOUPE.TMP", join({packet.record_bytes(0), packet.record_bytes(2)}));
    user_flips({0});
    console->add_key('Y');

    process(path);

    EXPECT_EQ(read_bytes(path), join({packet.record_bytes(1), packet.record_bytes(2)}));
    EXPECT_TRUE(files_here().empty());   // NETLOUPE.TMP has moved
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(other.path())) ++entries;
    EXPECT_EQ(entries, 1);
}

TEST_F(ProcessPacketTest, ReadOnlyPacketIsNotReplacedAndTheCopyStays) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    ::chmod(kPacket, 0444);
    user_flips({1});
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_TRUE(says(failure, "Can't delete P0000012.345, changes aborted."));
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());
    EXPECT_EQ(read_bytes("NETLOUPE.TMP"), join({packet.record_bytes(0), packet.record_bytes(2)}));
}

TEST_F(ProcessPacketTest, PacketChangedByAnotherProgramIsNotOverwritten) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    const Bytes theirs = join({packet.bytes(), packet.record_bytes(2)});
    user_flips({0});
    during_view = [&] { write_bytes(kPacket, theirs); };   // the host adds a message meanwhile
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_TRUE(says(failure, "Packet P0000012.345 was changed by another program, changes aborted."));
    EXPECT_EQ(read_bytes(kPacket), theirs);
    EXPECT_EQ(files_here(), std::set<std::string>{kPacket});
}

TEST_F(ProcessPacketTest, SameSizeButNewerIsAChangeToo) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    user_flips({0});
    during_view = [&] {
        const auto stamp = platform::file_stamp(kPacket);
        struct timespec times[2] = {{0, UTIME_OMIT}, {stamp->modified_ns / 1'000'000'000 + 2, 0}};
        ::utimensat(AT_FDCWD, kPacket, times, 0);
    };
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_TRUE(says(failure, "was changed by another program"));
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());
}

// Changes that keep the size and the modification time: another file renamed
// into the packet's place, an edit with the time put back, and a packet cut
// shorter while it is open (which must not be taken for a read error).
TEST_F(ProcessPacketTest, ChangesThatKeepSizeAndTimeAreSeenToo) {
    const PacketBuilder packet = three_records();
    Bytes edited = packet.bytes();
    edited.back() ^= 0x20;   // one byte of the last text, in another case
    const Bytes shortened(packet.bytes().begin(), packet.bytes().end() - 3);
    const auto modified_time = [](const char* path) {
        const auto stamp = platform::file_stamp(path);
        return timespec{static_cast<time_t>(stamp->modified_ns / 1'000'000'000), stamp->modified_ns % 1'000'000'000};
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        Bytes theirs;
    };
    const Case cases[] = {
        {"another file renamed over it, same size and time",
         [&] {
             write_bytes("OTHER", edited);
             const timespec times[2] = {{0, UTIME_OMIT}, modified_time(kPacket)};
             ::utimensat(AT_FDCWD, "OTHER", times, 0);
             fs::rename("OTHER", kPacket);
         },
         edited},
        {"edited in place, the time put back",
         [&] {
             const timespec times[2] = {{0, UTIME_OMIT}, modified_time(kPacket)};
             // The change time moves in steps of the kernel's clock tick: the
             // edit comes a few of them after the packet was written.
             ::poll(nullptr, 0, 30);
             const int fd = ::open(kPacket, O_WRONLY);
             ASSERT_EQ(::pwrite(fd, &edited.back(), 1, static_cast<off_t>(edited.size() - 1)), 1);
             ::close(fd);
             ::utimensat(AT_FDCWD, kPacket, times, 0);
         },
         edited},
        {"cut shorter while open",
         [&] { ASSERT_EQ(::truncate(kPacket, static_cast<off_t>(shortened.size())), 0); },
         shortened},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_screen(80, 25);
        write_bytes(kPacket, packet.bytes());
        user_flips({0});
        during_view = c.change;
        console->add_key('Y');

        const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

        EXPECT_TRUE(says(failure, "Packet P0000012.345 was changed by another program, changes aborted."))
            << failure.message;
        EXPECT_EQ(read_bytes(kPacket), c.theirs);
        EXPECT_EQ(files_here(), std::set<std::string>{kPacket});
    }
}

TEST_F(ProcessPacketTest, FullDiskWhileWritingTheCopyLeavesThePacket) {
    SmallDisk disk("size=64k");
    if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here";
    PacketBuilder packet;
    for (char c : {'a', 'b', 'c'}) packet.add(TestMessage{.text = std::string(12000, c)});
    write_bytes(kPacket, packet.bytes());
    const std::string path = fs::absolute(kPacket);
    write_bytes(disk.file("FILLER"), Bytes(50000, 0));   // leaves less room than the copy needs
    user_flips({1});
    console->add_key('Y');
    packet::Failure failure;
    {
        ScopedCurrentDir on_the_small_disk(disk.file(""));   // where NETLOUPE.TMP goes
        failure = fatal_failure_of([&] { process(path); });
    }

    EXPECT_TRUE(says(failure, "Can't write NETLOUPE.TMP (No space left on device), changes aborted."));
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());
    EXPECT_EQ(files_here(), std::set<std::string>{kPacket});
    EXPECT_FALSE(fs::exists(disk.file("NETLOUPE.TMP")));
}

// The copy cannot be made: the system's reason is told.
TEST_F(ProcessPacketTest, CopyThatCannotBeCreated) {
    struct Case {
        const char* what;
        const char* mount_options;   // a small file system of its own as the current directory, or none
        std::function<void()> prepare;
        bool read_only;              // that file system made read-only afterwards
        const char* message;
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"a directory of that name", nullptr, [] { fs::create_directory("NETLOUPE.TMP"); }, false,
         "Unable to open NETLOUPE.TMP (Is a directory)"},
        {"a read-only file system", "size=64k", nothing, true, "Unable to open NETLOUPE.TMP (Read-only file system)"},
        {"no inodes left", "size=64k,nr_inodes=2", [] { write_bytes("FILLER", Bytes(1, 0)); }, false,
         "Unable to open NETLOUPE.TMP (No space left on device)"},
    };
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    const std::string path = fs::absolute(kPacket);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_screen(80, 25);
        std::optional<SmallDisk> disk;
        std::optional<ScopedCurrentDir> in_disk;
        if (c.mount_options != nullptr) {
            disk.emplace(c.mount_options);
            if (!disk->mounted()) {
                std::cout << "cannot mount a small file system here: " << c.what << " not tried\n";
                continue;
            }
            in_disk.emplace(disk->file(""));
        }
        c.prepare();
        if (c.read_only) {
            ASSERT_EQ(::mount(nullptr, disk->file("").c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
        }
        user_flips({1});
        console->add_key('Y');

        const packet::Failure failure = fatal_failure_of([&] { process(path); });

        EXPECT_TRUE(says(failure, c.message)) << failure.message;
        EXPECT_EQ(read_bytes(path), packet.bytes());
    }
}

// NETLOUPE.TMP planted as a link to another file: the save never writes
// through it and never puts a link in the packet's place. A symbolic link is
// refused; a hard link is an ordinary earlier copy, replaced by the new one
// while the file it shares keeps its content.
TEST_F(ProcessPacketTest, NetloupeTmpLinkedToAnotherFileIsNeverWrittenThrough) {
    struct Case {
        const char* what;
        std::function<void()> plant;
        bool refused;
    };
    const Case cases[] = {
        {"symbolic link to a file", [] { fs::create_symlink("OTHER", "NETLOUPE.TMP"); }, true},
        {"symbolic link to nothing yet", [] { fs::create_symlink("CREATED", "NETLOUPE.TMP"); }, true},
        {"hard link to a file", [] { fs::create_hard_link("OTHER", "NETLOUPE.TMP"); }, false},
    };
    const PacketBuilder packet = three_records();
    const Bytes others = {'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        reset_screen(80, 25);
        write_bytes(kPacket, packet.bytes());
        write_bytes("OTHER", others);
        c.plant();
        user_flips({1});
        console->add_key('Y');

        if (c.refused) {
            const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });
            EXPECT_TRUE(says(failure, "Unable to open NETLOUPE.TMP (Is a symbolic link)")) << failure.message;
            EXPECT_EQ(read_bytes(kPacket), packet.bytes());
        } else {
            process(kPacket);
            EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(0), packet.record_bytes(2)}));
            EXPECT_FALSE(fs::exists("NETLOUPE.TMP"));
        }
        EXPECT_EQ(fs::symlink_status(kPacket).type(), fs::file_type::regular);
        EXPECT_EQ(read_bytes("OTHER"), others);
        EXPECT_FALSE(fs::exists("CREATED"));
    }
}

// While the copy is written it has no name, here or beside the packet in
// another directory: a program killed then leaves no partial file. It is
// named only when complete.
TEST_F(ProcessPacketTest, CopyHasNoNameUntilItIsComplete) {
    // Uses the progress callback as a window into the save: it is called while records are being
    // written, so the directories can be listed at moments when the copy is incomplete.
    class ListingProgress : public packet::ProgressReport {
    public:
        explicit ListingProgress(std::function<void()> look) : look_(std::move(look)) {}
        void advanced(std::int64_t) override { look_(); }

    private:
        std::function<void()> look_;
    };
    fs::create_directory("queue");
    PacketBuilder packet;
    for (int i = 0; i < 50; ++i) packet.add(TestMessage{.text = std::string(1000, static_cast<char>('a' + i % 26))});
    const std::string path = "queue/P0000012.345";
    write_bytes(path, packet.bytes());

    packet::OpenPacket open;
    ASSERT_TRUE(open.file.open(path, platform::File::Mode::read));
    // Path and opening stamp are filled in by hand because save_packet is called without the
    // session. It needs them to replace the right file and to tell whether that file has changed
    // since it was opened.
    open.path = path;
    open.opened = *open.file.stamp();
    open.length = open.opened.size;
    packet::ProgressReport silent;
    packet::scan_packet(open, silent);
    open.index[7].deleted = 1;
    int looks = 0;
    ListingProgress progress([&] {
        ++looks;
        EXPECT_EQ(files_here(), std::set<std::string>{"queue"});
        // The single entry is the packet itself; a second one would be a partial copy placed
        // beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator("queue"), fs::directory_iterator()), 1);
    });
    packet::save_packet(open, progress);

    // One look for each of the 50 records, the deleted one included, which also proves that the
    // checks in the callback really ran.
    EXPECT_EQ(looks, 50);
    EXPECT_EQ(files_here(), std::set<std::string>{"queue"});
    EXPECT_EQ(fs::file_size(path), packet.bytes().size() - packet.record_bytes(7).size());
}

// Two programs saving from the same directory take turns with the one name
// NETLOUPE.TMP: while another holds the directory's lock the save waits.
TEST_F(ProcessPacketTest, SaveWaitsForAnotherSavingFromTheSameDirectory) {
    const PacketBuilder packet = three_records();
    write_bytes(kPacket, packet.bytes());
    const int other = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);
    std::atomic<bool> untouched_while_held{false};
    const auto save_waits = another_waits_for_a_lock();
    std::thread other_program([&] {
        // The save has come to the lock and waits there.
        untouched_while_held = eventually(save_waits) && read_bytes(kPacket) == packet.bytes() &&
                               !fs::exists("NETLOUPE.TMP");
        ::close(other);   // lets go of the lock
    });
    user_flips({1});
    console->add_key('Y');

    process(kPacket);
    other_program.join();

    EXPECT_TRUE(untouched_while_held);
    EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(0), packet.record_bytes(2)}));
}

// One packet opened by two programs started in different directories, each
// deleting another message. The second save comes to the lock of the
// packet's directory while the first holds it, waits until the first has
// replaced the packet, and then finds it changed instead of replacing it in
// its turn (which would lose the first one's deletion without a word).
TEST_F(ProcessPacketTest, SavesOfOnePacketFromTwoDirectoriesTakeTurns) {
    for (const char* folder : {"queue", "a", "b"}) fs::create_directory(folder);
    const PacketBuilder packet = three_records();
    const std::string path = fs::absolute("queue/P0000012.345");
    write_bytes(path, packet.bytes());
    packet::OpenPacket first = opened_packet(path);
    packet::OpenPacket second = opened_packet(path);
    first.index[0].deleted = 1;
    second.index[1].deleted = 1;

    std::optional<packet::Failure> first_failure, second_failure;
    auto save = [](packet::OpenPacket& open, packet::ProgressReport& progress, std::optional<packet::Failure>& failure) {
        try {
            packet::save_packet(open, progress);
        } catch (const packet::Failure& f) {
            failure = f;
        }
    };
    packet::ProgressReport silent;
    std::thread second_program;
    // The first has written its copy and holds its locks: the second starts
    // its save from "b", and the first goes on once that one waits.
    ProgressAtEnd first_at_end([&] {
        const auto second_waits = another_waits_for_a_lock();
        second_program = in_directory(dir.file("b"), [&] { save(second, silent, second_failure); });
        EXPECT_TRUE(eventually(second_waits)) << "the second save did not wait for the first";
    });
    std::thread first_program = in_directory(dir.file("a"), [&] { save(first, first_at_end, first_failure); });
    first_program.join();
    if (second_program.joinable()) second_program.join();

    EXPECT_FALSE(first_failure) << first_failure->message;
    ASSERT_TRUE(second_failure);
    EXPECT_EQ(second_failure->message, "Packet " + path + " was changed by another program, changes aborted.");
    EXPECT_EQ(read_bytes(path), join({packet.record_bytes(1), packet.record_bytes(2)}));
    // Neither copy is left behind, in either current directory or beside the packet.
    for (const char* folder : {"a", "b", "queue"})
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), folder[0] == 'q' ? 1 : 0)
            << folder;
}

TEST_F(ProcessPacketTest, PacketThatIsItselfNetloupeTmpIsNotEmptied) {
    // The copy an aborted save left behind, opened to look at it, or a link
    // under that name to the packet: the copy cannot be made without
    // destroying the packet it is made from.
    struct Case {
        const char* what;
        std::string packet_file;                      // where the packet lies
        std::string opened_as;                        // the path given to process_packet
        std::function<void(const std::string&)> link;  // how NETLOUPE.TMP comes to name it
    };
    const auto none = [](const std::string&) {};
    const Case cases[] = {
        {"named NETLOUPE.TMP", "NETLOUPE.TMP", "NETLOUPE.TMP", none},
        {"named in another case", "netloupe.tmp", "netloupe.tmp", none},
        {"hard link", "queue/P0000012.345", "QUEUE\\P0000012.345",
         [](const std::string& target) { fs::create_hard_link(target, "NETLOUPE.TMP"); }},
        {"symbolic link", "queue/P0000012.345", "QUEUE\\P0000012.345",
         [](const std::string& target) { fs::create_symlink(fs::absolute(target), "NETLOUPE.TMP"); }},
    };
    const PacketBuilder packet = three_records();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        fs::create_directory("queue");
        write_bytes(c.packet_file, packet.bytes());
        c.link(c.packet_file);
        reset_screen(80, 25);
        user_flips({1});
        console->add_key('Y');

        const packet::Failure failure = fatal_failure_of([&] { process(c.opened_as); });

        EXPECT_TRUE(says(failure, "Unable to open NETLOUPE.TMP"));
        EXPECT_EQ(read_bytes(c.packet_file), packet.bytes());
    }
}

TEST_F(ProcessPacketTest, PacketsThatCannotBeShown) {
    const packet::Failure failure = fatal_failure_of([&] { process("MISSING.PKT"); });
    EXPECT_TRUE(says(failure, "Can't access MISSING.PKT"));
    EXPECT_EQ(viewer_runs, 0);

    for (std::size_t size : {0, 1, 61}) {
        SCOPED_TRACE(size);
        reset_screen(80, 25);
        write_bytes(kPacket, Bytes(size, 'A'));
        const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });
        EXPECT_TRUE(says(failure, "No messages in packet"));
        EXPECT_EQ(viewer_runs, 0);
        EXPECT_EQ(read_bytes(kPacket).size(), size);
    }
}

// The zipped packet's way back: a stand-in PKZIP.EXE on PATH writes down its
// arguments and the packet it was given.
class ZippedPacketTest : public ProcessPacketTest {
protected:
    static constexpr std::int64_t kEntryTime = 1700000000;
    static std::string as_string(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

    // The base class comes first because it prepares the directory that kPacket is then written
    // into. Setting zip is what makes the session treat that file as unpacked from an archive.
    void SetUp() override {
        ProcessPacketTest::SetUp();
        fs::create_directory(tools.path() / "bin");
        // The fake's directory is searched first, and the system directories stay in the list
        // because the script itself calls cp.
        path = std::make_unique<ScopedEnv>("PATH", (tools.path() / "bin").string() + ":/usr/bin:/bin");
        zip = packet::ZipOrigin{"C:\\NET\\Z0000012.345"};
        write_bytes(kPacket, packet.bytes());
    }

    // The interpreter can be chosen so that a test can install a script that exists and is
    // executable but cannot be started.
    void install_pkzip(const std::string& body, const std::string& interpreter = "/bin/sh") {
        const std::string script = tools.file("bin/PKZIP.EXE");
        write_text(script, "#!" + interpreter + "\n" + body);
        ::chmod(script.c_str(), 0755);
    }
    void install_recording_pkzip(int exit_status = 0) {
        // Writes one argument per line and copies the third, the packet, while it still exists, as
        // the session may delete it once the program returns. The exit status comes last, so a
        // simulated failure is recorded in full too.
        install_pkzip("printf '%s\\n' \"$@\" > '" + tools.file("args") + "'\ncp \"$3\" '" + tools.file("seen") +
                      "'\nexit " + std::to_string(exit_status) + "\n");
    }

    // Kept apart from the work directory, so that the script and its records do not show up in
    // files_here().
    TempDir tools;
    std::unique_ptr<ScopedEnv> path;
    const PacketBuilder packet = three_records();
};

// Network mode goes on after such a packet: the failure comes back as a value,
// and the copy unpacked for it is gone, so that it can be chosen again.
TEST_F(ZippedPacketTest, AnUnpackedCopyThatCannotBeShownIsReturnedAndRemoved) {
    install_recording_pkzip();
    for (std::size_t size : {0, 1, 61}) {
        SCOPED_TRACE(size);
        write_bytes(kPacket, Bytes(size, 'A'));
        const std::optional<packet::Failure> failure =
            app::run_packet_session(kPacket, zip, [this](packet::OpenPacket&) { ++viewer_runs; });
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, "No messages in packet");
        EXPECT_EQ(failure->status, 255);
        EXPECT_EQ(viewer_runs, 0);
        EXPECT_EQ(files_here(), std::set<std::string>{});
    }
    EXPECT_FALSE(fs::exists(tools.file("args")));   // the archive is not touched
}

// The record of arguments does not exist, so PKZIP was not started. The unpacked file is removed
// all the same, because the archive still holds the same content.
TEST_F(ZippedPacketTest, UnchangedPacketIsNotZippedButRemoved) {
    install_recording_pkzip();
    process(kPacket);
    EXPECT_FALSE(fs::exists(tools.file("args")));
    EXPECT_FALSE(fs::exists(kPacket));
}

TEST_F(ZippedPacketTest, AnswerNStillZipsTheUnchangedPacket) {
    install_recording_pkzip();
    user_flips({1});
    console->add_key('N');
    // Fills the screen so that the blank one seen by the child must come from the session clearing
    // it, and not from an empty start.
    console->fill_pattern();

    process(kPacket);

    // PKZIP gets a screen cleared in light grey on black.
    ASSERT_EQ(recorder->at_child.size(), 1u);
    // The recorder's picture from the moment the child started is compared with the text of a
    // fresh console, which is blank.
    EXPECT_EQ(recorder->at_child[0], platform::HeadlessConsole().text());
    EXPECT_EQ(recorder->attributes_at_child[0], 0x07);

    // One argument per line: the update switch, the archive under its DOS name, and the packet. N
    // discards the marks but not the changed flag, so the archive is updated with the original
    // bytes.
    EXPECT_EQ(read_text(tools.file("args")), "-u\nC:\\NET\\Z0000012.345\nP0000012.345\n");
    EXPECT_EQ(read_bytes(tools.file("seen")), packet.bytes());
    EXPECT_FALSE(fs::exists(kPacket));
    EXPECT_EQ(console->child_runs, 1);
    EXPECT_EQ(screen::writer.attribute, 0x07);
}

TEST_F(ZippedPacketTest, SavedPacketGoesBackIntoTheArchive) {
    install_recording_pkzip();
    user_flips({0, 2});
    console->add_key('Y');

    process(kPacket);

    EXPECT_EQ(read_bytes(tools.file("seen")), packet.record_bytes(1));
    // Once the archive has the new content neither the unpacked packet nor NETLOUPE.TMP may
    // remain.
    EXPECT_TRUE(files_here().empty());
}

// Of two entries of one name, the one that was unpacked is the one updated.
TEST_F(ZippedPacketTest, EntrysPlaceInTheArchiveGoesToPkzip) {
    install_recording_pkzip();
    zip->entry_index = 2;
    user_flips({0});
    console->add_key('Y');

    process(kPacket);

    EXPECT_EQ(read_text(tools.file("args")), "-u\n-#2\nC:\\NET\\Z0000012.345\nP0000012.345\n");
}

TEST_F(ZippedPacketTest, PkzipThatCannotStart) {
    install_pkzip("", "/no/such/shell");
    user_flips({1});
    console->add_key('N');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_TRUE(says(failure, "Error running PKZIP (No such file or directory)"));
    EXPECT_EQ(read_bytes(kPacket), packet.bytes());   // the unpacked copy is still there
}

TEST_F(ZippedPacketTest, FailedArchiveUpdateKeepsTheSavedPacket) {
    install_recording_pkzip(1);
    user_flips({0});
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_TRUE(says(failure, "PKZIP could not update C:\\NET\\Z0000012.345, changes kept in P0000012.345"));
    EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(1), packet.record_bytes(2)}));
}

// PKZIP's own last line of failure follows the message: a box would hide
// what it printed.
TEST_F(ZippedPacketTest, PkzipsOwnReasonFollowsTheMessage) {
    install_pkzip("echo 'working...' >&2\necho 'PKZIP: cannot replace the archive: No space left on device' >&2\n"
                  "exit 1\n");
    user_flips({0});
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_EQ(failure.message, "PKZIP could not update C:\\NET\\Z0000012.345, changes kept in P0000012.345 "
                               "(PKZIP: cannot replace the archive: No space left on device)");
    EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(1), packet.record_bytes(2)}));
}

// Another program changes the node's archive while its packet is out: the
// archive is not updated, PKZIP is not run; saved changes stay in the
// unpacked copy, which the message names, and unsaved ones need not go back.
TEST_F(ZippedPacketTest, AnArchiveChangedMeanwhileIsNotUpdated) {
    install_recording_pkzip();
    TempDir queue;
    const std::string archive = queue.file("Z0000012.345");
    for (const char answer : {'Y', 'N'}) {
        SCOPED_TRACE(answer);
        write_bytes(kPacket, packet.bytes());
        make_zip(archive, {{kPacket, "as unpacked", kEntryTime}});
        zip = packet::ZipOrigin{archive, 0, platform::file_stamp(archive)};
        during_view = [&] { make_zip(archive, {{kPacket, "another program's", kEntryTime + 2}}); };
        user_flips({0});
        console->add_key(answer);
        const std::vector<ZipEntryState> changed = [&] {
            // What the other program leaves, to compare with.
            TempDir other;
            make_zip(other.file("Z"), {{kPacket, "another program's", kEntryTime + 2}});
            return zip_contents(other.file("Z"));
        }();

        if (answer == 'Y') {
            const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });
            EXPECT_EQ(failure.message, archive + " was changed by another program, changes kept in P0000012.345");
            EXPECT_EQ(read_bytes(kPacket), join({packet.record_bytes(1), packet.record_bytes(2)}));
        } else {
            process(kPacket);
            EXPECT_FALSE(fs::exists(kPacket));
        }
        EXPECT_FALSE(fs::exists(tools.file("args")));
        EXPECT_EQ(zip_contents(archive), changed);
    }
}

// PKZIP killed after its new archive took the old one's name: the archive
// holds the changes, and the message says so; the copy is not needed.
TEST_F(ZippedPacketTest, PkzipKilledAfterItsRenameIsToldAsIt) {
    TempDir queue;
    const std::string archive = queue.file("Z0000012.345");
    make_zip(archive, {{"OTHER.TXT", "other", kEntryTime}, {kPacket, as_string(packet.bytes()), kEntryTime}});
    zip = packet::ZipOrigin{archive, 1};
    install_pkzip("'" + std::string(NETLOUPE_BIN_DIR) + "/PKZIP.EXE' \"$@\"\nkill -9 $$\n");
    user_flips({0});
    console->add_key('Y');

    const packet::Failure failure = fatal_failure_of([&] { process(kPacket); });

    EXPECT_EQ(failure.message, "PKZIP ended with status 137, but " + archive + " already holds the changes");
    EXPECT_FALSE(fs::exists(kPacket));
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[1].content, as_string(join({packet.record_bytes(1), packet.record_bytes(2)})));
}

// The same exit status of 1 is not fatal here: after the answer n the packet equals what was
// unpacked, so the file can be removed without losing a change.
TEST_F(ZippedPacketTest, FailedUpdateOfAnUnchangedPacketLosesNothing) {
    install_recording_pkzip(1);
    user_flips({0});
    console->add_key('n');

    process(kPacket);

    EXPECT_FALSE(fs::exists(kPacket));
}
