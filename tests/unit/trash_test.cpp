// The trash of deleted messages and the deletion's log line: the rows hold
// the dropped records byte for byte (against the builder's own offsets, not
// the program's reader); a trash that cannot be written leaves the packet
// untouched, on the command line (status 1) and in the viewer (an error box,
// back to the marks as they were); pending rows settle by what is on disk;
// two programs trash into one file at once; the log line read back through a
// socket the test owns.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cli/packet_deletion.h"
#include "app/packet_session.h"
#include "packet/packet_identity.h"
#include "platform/terminal/headless_console.h"
#include "screen/screen_writer.h"
#include "support/inspection.h"
#include "support/packet_builder.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"
#include "trash/deletion_log.h"
#include "trash/trash_store.h"

namespace fs = std::filesystem;

namespace {

PacketBuilder four_records() {
    TestMessage listed{.from_user = 3, .distribution = {10, 20, 30}, .text = "first\r\n"};
    listed.reserved_16[0] = 0x99;
    PacketBuilder packet;
    packet.add(listed)
        .add(TestMessage{.title = "Second", .from_name = "ALICE", .to_name = "BOB", .text = std::string(700, 's')})
        .add(TestMessage{.subtype = 105, .title = "Third", .from_node = "7", .text = "third"})
        .add(TestMessage{.title = "Fourth", .text = ""});
    return packet;
}

std::string as_string(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

Bytes without(const PacketBuilder& packet, std::initializer_list<std::size_t> dropped) {
    std::vector<std::size_t> kept;
    for (std::size_t i = 0; i < packet.records().size(); ++i)
        if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) kept.push_back(i);
    return packet.records_bytes(kept);
}


std::vector<trash::TrashedMessage> trashed(const std::string& path) {
    trash::TrashStore store;
    EXPECT_FALSE(store.open(path));
    return store.list();
}

class TrashTest : public ::testing::Test {
protected:
    TempDir dir;
    std::string trash_path = dir.file("data/trash.db");
    ScopedEnv trash_env{"NETLOUPE_TRASH", trash_path};
    ScopedCurrentDir here{dir.path()};
};

TEST_F(TrashTest, RowsHoldTheDroppedRecordsByteForByteWithWhereWhoAndHow) {
    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P0000012.345");
    write_bytes(path, packet.bytes());
    const Inspection run = run_delete({"--delete", "2-3", path.c_str()});
    ASSERT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(read_bytes(path), without(packet, {1, 2}));

    const std::vector<trash::TrashedMessage> rows = trashed(trash_path);
    ASSERT_EQ(rows.size(), 2u);
    trash::TrashStore store;
    ASSERT_FALSE(store.open(trash_path));
    for (const trash::TrashedMessage& row : rows) {
        const std::optional<trash::TrashedMessage> full = store.get(row.id);
        ASSERT_TRUE(full);
        ASSERT_TRUE(row.message.number == 2 || row.message.number == 3);
        EXPECT_EQ(full->message.record, as_string(packet.record_bytes(row.message.number - 1)));
        EXPECT_EQ(row.how, "--delete 2-3");
        EXPECT_EQ(row.place.packet, fs::canonical(path).string());
        EXPECT_EQ(row.place.shown, path);
        EXPECT_EQ(row.uid, ::getuid());
        EXPECT_FALSE(row.user.empty());
        EXPECT_GT(row.deleted_at, 0);
    }
    const auto second = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.message.number == 2; });
    ASSERT_NE(second, rows.end());
    EXPECT_EQ(second->message.title, "Second");
    EXPECT_EQ(second->message.from.rfind("ALICE @", 0), 0u) << second->message.from;
    EXPECT_EQ(second->message.to.rfind("BOB @", 0), 0u) << second->message.to;

    // Private mail: the file for its owner only, a folder it made for them only.
    struct stat info {};
    ASSERT_EQ(::stat(trash_path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(dir.file("data").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(TrashTest, MatchingDeletionNamesItsPatternsAndNoTrashKeepsNothing) {
    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P1.PKT");
    write_bytes(path, packet.bytes());
    ASSERT_EQ(run_delete({"--delete-matching", "title=^Fourth$", path.c_str()}).status, 0);
    const std::vector<trash::TrashedMessage> rows = trashed(trash_path);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].how, "--delete-matching title=^Fourth$");

    ASSERT_EQ(run_delete({"--no-trash", "--delete", "1", path.c_str()}).status, 0);
    {
        ScopedEnv off{"NETLOUPE_TRASH", "off"};
        ASSERT_EQ(run_delete({"--delete", "1", path.c_str()}).status, 0);
    }
    EXPECT_EQ(trashed(trash_path).size(), 1u);
    EXPECT_EQ(read_bytes(path), without(packet, {0, 1, 3}));
}

// Each way the trash can refuse: the deletion fails for the packet with
// status 1 and the reason, and the packet keeps every byte.
TEST_F(TrashTest, UnwritableTrashLeavesThePacketUntouched) {
    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P2.PKT");
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"a folder in the file's place", [&] { fs::create_directories(trash_path); }, "Is a directory"},
        {"a damaged database",
         [&] {
             fs::create_directories(dir.file("data"));
             write_text(trash_path, std::string(4096, 'x'));
         },
         "not a database"},
        {"no folder can be made", [&] { write_text(dir.file("data"), "a file"); }, "Not a directory"},
        {"no trash named",
         [&] {
             ::unsetenv("NETLOUPE_TRASH");
             ::unsetenv("HOME");
             ::unsetenv("XDG_DATA_HOME");
         },
         "NETLOUPE_TRASH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv home{"HOME", dir.path().string()};
        ScopedEnv data{"XDG_DATA_HOME", dir.file("xdg")};
        ScopedEnv named{"NETLOUPE_TRASH", trash_path};
        std::error_code ignored;
        fs::remove_all(dir.file("data"), ignored);
        write_bytes(path, packet.bytes());
        c.prepare();
        const Inspection run = run_delete({"--delete", "2", path.c_str()});
        EXPECT_EQ(run.status, 1);
        EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
        EXPECT_EQ(read_bytes(path), packet.bytes());
        EXPECT_FALSE(fs::exists(dir.file("NETLOUPE.TMP")));
    }
}

// A trash that another program keeps locked past the wait is a failure that
// says so (the program waits ten seconds; the test lets it wait a moment),
// and the same write goes through once the lock is gone.
TEST_F(TrashTest, ATrashLockedPastTheWaitIsRefusedWithItsReason) {
    const PacketBuilder packet = four_records();
    {
        trash::TrashStore made;   // the file and its tables
        ASSERT_FALSE(made.open(trash_path));
    }
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(trash_path.c_str(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    trash::TrashStore store;
    ASSERT_FALSE(store.open(trash_path, 50));
    trash::TrashedSave save;
    save.place.packet = save.place.shown = dir.file("P9.PKT");
    save.how = "viewer";
    save.new_packet.size = static_cast<std::int64_t>(without(packet, {0}).size());
    save.old_size = static_cast<std::int64_t>(packet.bytes().size());
    save.messages.push_back({1, "F", "T", "Title", "Date", as_string(packet.record_bytes(0))});
    try {
        store.add_pending(save, 90);
        ADD_FAILURE() << "a locked trash took the rows";
    } catch (const packet::Failure& failure) {
        EXPECT_EQ(failure.kind, packet::FailureKind::trash_unwritable);
        EXPECT_NE(failure.message.find("locked"), std::string::npos) << failure.message;
    }

    ASSERT_EQ(sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close_v2(other);
    EXPECT_GT(store.add_pending(save, 90), 0);
}

// A save's rows are pending until it is done; a later run settles them by
// the packet on disk: the new one there, kept; the old one, dropped.
TEST_F(TrashTest, PendingRowsSettleByThePacketOnDisk) {
    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P3.PKT");
    const Bytes old_bytes = packet.bytes(), new_bytes = without(packet, {0});
    const auto identity = [](const Bytes& bytes) {
        return *packet::identity_of_bytes(static_cast<std::int64_t>(bytes.size()),
                                          [&bytes](std::int64_t offset, void* buffer, std::size_t n) {
                                              std::memcpy(buffer, bytes.data() + offset, n);
                                              return n;
                                          });
    };
    struct Case {
        const char* name;
        Bytes on_disk;
        std::size_t listed;
    };
    for (const Case& c : {Case{"the new packet in place", new_bytes, 1}, Case{"the old one still there", old_bytes, 0},
                          Case{"the packet gone", {}, 1}}) {
        SCOPED_TRACE(c.name);
        fs::remove(trash_path);
        trash::TrashStore store;
        ASSERT_FALSE(store.open(trash_path));
        trash::TrashedSave save;
        save.place.packet = path;
        save.place.shown = path;
        save.how = "viewer";
        save.new_packet = identity(new_bytes);
        save.old_size = static_cast<std::int64_t>(old_bytes.size());
        save.messages.push_back({1, "F", "T", "Title", "Date", as_string(packet.record_bytes(0))});
        const std::int64_t id = store.add_pending(save, 90);
        EXPECT_TRUE(store.list().empty());   // pending rows are not listed
        if (c.on_disk.empty()) fs::remove(path);
        else write_bytes(path, c.on_disk);
        // A save under way in a running program (this one) is its own to settle.
        store.settle(trash::packet_on_disk);
        EXPECT_TRUE(store.list().empty());
        store.settle(trash::packet_on_disk, id);
        EXPECT_EQ(store.list().size(), c.listed);
    }
}

// How many saves the trash holds, pending or done: read past the store, which
// lists done ones only.
std::int64_t saves_in(const std::string& path) {
    sqlite3* db = nullptr;
    std::int64_t count = -1;
    sqlite3_stmt* row = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM saves", -1, &row, nullptr) == SQLITE_OK &&
        sqlite3_step(row) == SQLITE_ROW)
        count = sqlite3_column_int64(row, 0);
    sqlite3_finalize(row);
    sqlite3_close_v2(db);
    return count;
}

// The rows are written beside the copy, before the save looks whether
// another program changed the packet: a save refused there takes them back
// at once, whatever the packet then holds (even what the save would have
// made, which a later settling by size would take for its own).
TEST_F(TrashTest, ASaveRefusedBeforeItsRenameLeavesNoRows) {
    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P0000012.345");
    struct Case {
        const char* name;
        Bytes written_meanwhile;
    };
    Bytes grown = packet.bytes();
    const Bytes extra = packet.record_bytes(3);
    grown.insert(grown.end(), extra.begin(), extra.end());
    for (const Case& c : {Case{"the packet grown by another program", grown},
                          Case{"the same message dropped by another program", without(packet, {0})}}) {
        SCOPED_TRACE(c.name);
        fs::remove(trash_path);
        write_bytes(path, packet.bytes());
        cli::DeletionHooks hooks;
        hooks.before_save = [&](const std::string& file) { write_bytes(file, c.written_meanwhile); };
        const Inspection run = run_delete({"--delete", "1", path.c_str()}, hooks);
        EXPECT_EQ(run.status, 2) << run.errors;
        EXPECT_NE(run.errors.find("was changed by another program"), std::string::npos) << run.errors;
        EXPECT_EQ(read_bytes(path), c.written_meanwhile);
        EXPECT_EQ(saves_in(trash_path), 0);
    }
}

TEST_F(TrashTest, TwoProgramsTrashIntoOneFileAtOnce) {
    const PacketBuilder packet = four_records();
    std::vector<pid_t> children;
    for (const char* name : {"PA.PKT", "PB.PKT"}) {
        write_bytes(dir.file(name), packet.bytes());
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const std::string path = dir.file(name);
            const cli::CommandLine line = command_line({"--delete", "1-4", path.c_str()});
            std::FILE* sink = std::fopen("/dev/null", "w");
            const int status = cli::run_deletion(line, {{"DIRECTmail"}}, {sink, stderr, false, platform::ColourMode::ansi8});
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    EXPECT_EQ(trashed(trash_path).size(), 8u);
    EXPECT_TRUE(read_bytes(dir.file("PA.PKT")).empty());
    EXPECT_TRUE(read_bytes(dir.file("PB.PKT")).empty());
}

// The viewer's save with a trash it cannot write: an error box naming the
// way out, then the viewer again with the marks as they were, and the
// packet untouched; the next answer N leaves it so.
TEST_F(TrashTest, ViewerSaveWithoutATrashShowsWhyAndComesBackToTheMarks) {
    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P4.PKT");
    write_bytes(path, packet.bytes());
    write_text(trash_path.substr(0, trash_path.rfind('/')), "no folder");
    // The screen at each key read, for the box.
    struct RecordingConsole : platform::HeadlessConsole {
        using HeadlessConsole::HeadlessConsole;
        platform::InputEvent read_event() override {
            seen.push_back(text());
            return HeadlessConsole::read_event();
        }
        std::vector<std::string> seen;
    };
    auto console = std::make_unique<RecordingConsole>(80, 25);
    platform::set_console(console.get());
    screen::writer = screen::ScreenWriter{};
    screen::screen_init();
    console->add_key('Y');   // save
    console->add_key(' ');   // the error box
    console->add_key('N');   // asked again
    int views = 0;
    std::vector<bool> marks_seen;
    app::SessionTrash session;
    const auto failure = app::run_packet_session(path, std::nullopt, [&](packet::OpenPacket& open) {
        ++views;
        if (views == 1) {
            open.index[1].deleted = 1;
            open.changed = true;
        } else {
            marks_seen.push_back(open.index[1].deleted != 0);
        }
    }, session);
    platform::set_console(nullptr);
    EXPECT_FALSE(failure);
    EXPECT_EQ(views, 2);
    EXPECT_EQ(marks_seen, std::vector<bool>{true});
    EXPECT_EQ(read_bytes(path), packet.bytes());
    EXPECT_EQ(session.trashed, 0u);
    ASSERT_GE(console->seen.size(), 2u);
    const std::string& box = console->seen[1];
    EXPECT_NE(box.find("Can't write the trash"), std::string::npos) << box;
    EXPECT_NE(box.find("NETLOUPE_TRASH=off"), std::string::npos) << box;
}

TEST(DeletionLog, NumbersAsRangesCutWithACount) {
    EXPECT_EQ(trash::number_ranges({1, 2, 3, 7, 9, 10, 11, 12}), "1-3,7,9-12");
    EXPECT_EQ(trash::number_ranges({5}), "5");
    std::vector<std::uint32_t> every_other;
    for (std::uint32_t n = 1; n <= 2000; n += 2) every_other.push_back(n);
    const std::string cut = trash::number_ranges(every_other);
    EXPECT_LE(cut.size(), 320u);
    const std::size_t and_more = cut.find(" and ");
    ASSERT_NE(and_more, std::string::npos);
    const std::size_t listed = static_cast<std::size_t>(std::count(cut.begin(), cut.begin() + and_more, ',')) + 1;
    EXPECT_EQ(cut.substr(and_more), " and " + std::to_string(every_other.size() - listed) + " more");
}

// The line goes out through the one sender, read back from a socket the test
// owns: who, which packet, how many, the numbers, how; control characters
// of a file name never reach the log.
TEST_F(TrashTest, EveryDeletionWritesOneLogLine) {
    const std::string socket_path = dir.file("log.sock");
    const int log = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(log, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socket_path.c_str());
    ASSERT_EQ(::bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ScopedEnv aimed{"NETLOUPE_SYSLOG_SOCKET", socket_path};

    const PacketBuilder packet = four_records();
    const std::string path = dir.file("P5\x1b[2J.PKT");
    write_bytes(path, packet.bytes());
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept in the trash" : "--no-trash");
        write_bytes(path, packet.bytes());
        std::vector<const char*> args = {"--delete", "1,3-4", path.c_str()};
        if (!keep) args.insert(args.begin(), "--no-trash");
        ASSERT_EQ(run_delete(args).status, 0);
        char datagram[2048];
        const ssize_t got = ::recv(log, datagram, sizeof datagram, MSG_DONTWAIT);
        ASSERT_GT(got, 0);
        const std::string line(datagram, static_cast<std::size_t>(got));
        const std::string shown_path = dir.file("P5?[2J.PKT");
        EXPECT_EQ(line.rfind("<13>netloupe[" + std::to_string(::getpid()) + "]: ", 0), 0u) << line;
        EXPECT_NE(line.find("(uid " + std::to_string(::getuid()) + ") deleted 3 messages (1,3-4) from " + shown_path +
                            " by --delete 1,3-4"),
                  std::string::npos)
            << line;
        EXPECT_NE(line.find(keep ? ", kept in the trash " + trash_path : ", not kept in a trash"), std::string::npos)
            << line;
        EXPECT_LT(::recv(log, datagram, sizeof datagram, MSG_DONTWAIT), 0);   // one line per save
    }
    ::close(log);
}

}  // namespace
