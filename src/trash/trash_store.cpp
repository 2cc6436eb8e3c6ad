// The trash on SQLite: two tables, the saves and their messages.
#include "trash/trash_store.h"

#include <poll.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>

#include "archive/archive_member.h"
#include "platform/files/private_file.h"
#include "platform/system/process_identity.h"
#include "platform/system/system.h"

namespace trash {

namespace {

// Deleting a saves row takes its messages with it and, through them, their marks in restoring.
// Deleting a restores row takes just its marks and leaves the messages alone. The cascades work
// because open() turns foreign_keys on. message_id is the primary key of restoring, so a message
// can belong to one restore at a time.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS saves ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " state TEXT NOT NULL CHECK (state IN ('pending', 'done')),"
    " deleted_at INTEGER NOT NULL, uid INTEGER NOT NULL, user TEXT NOT NULL, how TEXT NOT NULL,"
    " shown TEXT NOT NULL, packet TEXT NOT NULL, archive TEXT NOT NULL, entry TEXT NOT NULL,"
    " entry_index INTEGER NOT NULL, network TEXT NOT NULL, node TEXT NOT NULL,"
    " new_size INTEGER NOT NULL, new_crc INTEGER NOT NULL, old_size INTEGER NOT NULL,"
    " pid INTEGER NOT NULL, pid_start INTEGER NOT NULL, host TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS messages ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " save_id INTEGER NOT NULL REFERENCES saves (id) ON DELETE CASCADE,"
    " number INTEGER NOT NULL, from_text TEXT NOT NULL, to_text TEXT NOT NULL, title TEXT NOT NULL,"
    " date_text TEXT NOT NULL, record BLOB NOT NULL);"
    "CREATE INDEX IF NOT EXISTS messages_by_save ON messages (save_id);"
    "CREATE INDEX IF NOT EXISTS saves_by_state ON saves (state);"
    "CREATE TABLE IF NOT EXISTS restores ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " shown TEXT NOT NULL, packet TEXT NOT NULL, archive TEXT NOT NULL, entry TEXT NOT NULL,"
    " entry_index INTEGER NOT NULL, network TEXT NOT NULL, node TEXT NOT NULL,"
    " new_size INTEGER NOT NULL, new_crc INTEGER NOT NULL, old_size INTEGER NOT NULL,"
    " pid INTEGER NOT NULL, pid_start INTEGER NOT NULL, host TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS restoring ("
    " message_id INTEGER PRIMARY KEY REFERENCES messages (id) ON DELETE CASCADE,"
    " restore_id INTEGER NOT NULL REFERENCES restores (id) ON DELETE CASCADE);"
    "CREATE INDEX IF NOT EXISTS restoring_by_restore ON restoring (restore_id);";

// Which tables the file has: PRAGMA user_version, set when they were made.
constexpr std::int64_t kSchemaVersion = 2;
// The number must equal kSchemaVersion: if they differed, open() would find a mismatch and run the
// schema again at every start.
constexpr const char* kSetSchemaVersion = "PRAGMA user_version = 2;";

// Rows that a restore under way is putting back are no longer the trash's.
constexpr const char* kNotRestoring = " AND m.id NOT IN (SELECT message_id FROM restoring)";

// A prepared statement, finalized on every way out.
class Statement {
public:
    // A failed prepare throws nothing here. It leaves ok_ false, step() then answers SQLITE_ERROR,
    // and the caller turns that into a failure. The SQL text is needed just for this call, so a
    // temporary string will do.
    Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) == SQLITE_OK; }
    // In the methods with a transaction, the statements live inside the try block, so they are
    // finalized before the catch block rolls back. Finalizing a null statement does nothing.
    ~Statement() { sqlite3_finalize(statement_); }
    // A copy would finalize the same statement twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return ok_; }
    // Ready for the next row of the same statement.
    void reset() {
        // SQLite takes new bindings once a stepped statement is reset. The reset keeps the old
        // values, so they are cleared separately.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
    }
    // Parameters count from 1, while the columns read below count from 0. After one failed bind
    // the rest of the chain is skipped and step() reports the error, so callers check once, at the
    // step.
    Statement& bind(int i, std::int64_t value) {
        ok_ = ok_ && sqlite3_bind_int64(statement_, i, value) == SQLITE_OK;
        return *this;
    }
    // Texts of a packet are code page 437 bytes, kept as they are.
    Statement& bind(int i, const std::string& text) {
        // SQLITE_STATIC makes SQLite keep the pointer and not the bytes: the string must stay
        // alive and unchanged until the step is over. The explicit length lets zero bytes through.
        ok_ = ok_ && sqlite3_bind_text(statement_, i, text.data(), static_cast<int>(text.size()), SQLITE_STATIC) == SQLITE_OK;
        return *this;
    }
    Statement& bind_blob(int i, const std::string& bytes) {
        // An empty string still has a non-null data(), so it is bound as an empty blob and not as
        // NULL, which the NOT NULL column would refuse.
        ok_ = ok_ && sqlite3_bind_blob(statement_, i, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC) == SQLITE_OK;
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or an error.
    int step() { return ok_ ? sqlite3_step(statement_) : SQLITE_ERROR; }
    std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
    std::string text(int column) const {
        // Read as a blob, a TEXT column comes back without any conversion. The pointer is fetched
        // before the size, and the bytes are copied because the pointer ends with the next step.
        // An empty blob gives a null pointer, hence the test below.
        const void* bytes = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return bytes ? std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size)) : std::string();
    }

private:
    sqlite3_stmt* statement_ = nullptr;
    // True while the prepare and each bind so far succeeded; reset() does not set it back to true.
    bool ok_ = false;
};

// Twelve columns, 0 to 11, which message_from reads by position. list() and get() append theirs
// from 12 on, so a column added here moves every later index.
constexpr const char* kSaveColumns =
    "s.id, s.shown, s.packet, s.archive, s.entry, s.entry_index, s.network, s.node, s.how, s.deleted_at, s.uid, "
    "s.user";

// Takes seven columns in a row, from `first`. With first = 1 that is shown in column 1 to node in
// column 7, the place they have in kSaveColumns and in both queries of pending saves and restores.
PacketPlace place_from(const Statement& row, int first) {
    PacketPlace place;
    place.shown = row.text(first);
    place.packet = row.text(first + 1);
    place.archive = row.text(first + 2);
    place.entry = row.text(first + 3);
    place.entry_index = static_cast<std::int32_t>(row.integer(first + 4));
    place.network = row.text(first + 5);
    place.node = row.text(first + 6);
    return place;
}

// Expects kSaveColumns followed by the message's id, number, from, to, title and date in columns
// 12 to 17. The record stays empty here; get() fills it.
TrashedMessage message_from(const Statement& row) {
    TrashedMessage message;
    message.save_id = row.integer(0);
    message.place = place_from(row, 1);
    message.how = row.text(8);
    message.deleted_at = row.integer(9);
    message.uid = static_cast<std::uint32_t>(row.integer(10));
    message.user = row.text(11);
    message.id = row.integer(12);
    message.message.number = static_cast<std::uint32_t>(row.integer(13));
    message.message.from = row.text(14);
    message.message.to = row.text(15);
    message.message.title = row.text(16);
    message.message.date = row.text(17);
    return message;
}

}  // namespace

// Closing a null handle does nothing, so a store that was never opened, or whose opening failed,
// can be destroyed too.
TrashStore::~TrashStore() { sqlite3_close_v2(db_); }

// A new database answers 0, which differs from kSchemaVersion and so makes open() create the
// tables. The statement is finalized on return, before open() begins its transaction.
std::int64_t TrashStore::schema_version() {
    Statement version(db_, "PRAGMA user_version");
    if (version.step() != SQLITE_ROW) fail_with_database("read");
    return version.integer(0);
}

// SQLite's message describes the latest call on the connection, so this must run before the
// ROLLBACK of a catch block. That holds because the text is built here, before the exception
// leaves.
void TrashStore::fail_with_database(const char* doing) const {
    const std::string reason = db_ ? sqlite3_errmsg(db_) : "out of memory";
    packet::fail("Can't " + std::string(doing) + " the trash " + path_ + " (" + reason + ")", 1,
                 packet::FailureKind::trash_unwritable);
}

// Runs the statements of `sql` in turn and stops at the first that fails. Without a BEGIN around
// them, the earlier ones stay in effect.
void TrashStore::execute(const char* sql, const char* doing) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail_with_database(doing);
}

// Failures after the handle is open are thrown inside and handed back as a value, unlike in the
// other calls. path_ is set first because the failure texts name it.
std::optional<packet::Failure> TrashStore::open(const std::string& path, int busy_ms) {
    path_ = path;
    if (!platform::make_private_file(path))
        return packet::Failure{"Can't write the trash " + path + " (" + std::strerror(errno) + ")", 1,
                               packet::FailureKind::trash_unwritable};
    // There is no create flag, so the file must exist by now: make_private_file has made it with
    // its private mode. NOFOLLOW refuses a path that is a symbolic link.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        packet::Failure failure{"Can't open the trash " + path + " (" +
                                    (db_ ? sqlite3_errmsg(db_) : std::string("out of memory")) + ")",
                                1, packet::FailureKind::trash_unwritable};
        // SQLite can hand out a handle even when opening fails, and it has to be closed. The
        // message was copied from it first, and the null keeps the destructor from closing it
        // again.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        return failure;
    }
    // Holds for each later statement on this connection that meets another program's lock.
    sqlite3_busy_timeout(db_, busy_ms);
    try {
        // WAL: one sync per commit, and readers never wait for a writer.
        // Switching a new file to it takes the file whole, and SQLite does
        // not wait for that itself: two programs making the trash at once
        // wait for each other here.
        const std::int64_t give_up = platform::monotonic_ms() + busy_ms;
        int step;
        // Tries at least once, even with busy_ms 0, then again every 5 ms while the answer is
        // SQLITE_BUSY and time is left. Any other answer ends the loop at once, and the check
        // below reports it if it is an error.
        while ((step = sqlite3_exec(db_, "PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr)) == SQLITE_BUSY &&
               platform::monotonic_ms() < give_up)
            ::poll(nullptr, 0, 5);
        if (step != SQLITE_OK) fail_with_database("open");
        // Both settings belong to the connection and not to the file, so each open sets them
        // again. SQLite ignores a change of foreign_keys inside a transaction, so this comes
        // before the BEGIN.
        execute("PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;", "open");
        // What the last program wrote stays in the log (synced, so safe)
        // until a later commit fills it: a save does not wait for copying it
        // into the file at every exit.
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        // The tables are made once; a trash that has them is not written.
        if (schema_version() != kSchemaVersion) {
            // The version is written in the same transaction as the tables, so a file never
            // carries it without them. If two programs both read the old version, the second waits
            // here and then finds the tables made, which IF NOT EXISTS allows.
            execute("BEGIN IMMEDIATE;", "write");
            execute(kSchema, "write");
            execute(kSetSchemaVersion, "write");
            execute("COMMIT;", "write");
        }
    } catch (const packet::Failure& failure) {
        // When no transaction is open this fails harmlessly, and its result is ignored so that the
        // first failure is the one returned.
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        return failure;
    }
    return std::nullopt;
}

// The save, its messages and the purge of old saves are one transaction: either all of it is in
// the trash when this returns, or nothing is. The caller replaces the packet after that.
std::int64_t TrashStore::add_pending(const TrashedSave& save, std::int64_t keep_days) {
    const platform::ProcessIdentity process = platform::this_process();
    // Bound without a copy: it must outlive the statement's step.
    const std::string host = platform::host_name();
    // Stands outside the try: if it fails, there is no transaction to roll back. IMMEDIATE takes
    // the write lock now, so the wait for another program comes before any row is written.
    execute("BEGIN IMMEDIATE;", "write");
    try {
        Statement insert(db_,
                         "INSERT INTO saves (state, deleted_at, uid, user, how, shown, packet, archive, entry, "
                         "entry_index, network, node, new_size, new_crc, old_size, pid, pid_start, host) "
                         "VALUES ('pending', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Seventeen parameters for eighteen columns, since the state is written into the SQL. The
        // texts are bound by pointer into `save`, which outlives the step.
        insert.bind(1, save.deleted_at).bind(2, save.uid).bind(3, save.user).bind(4, save.how);
        insert.bind(5, save.place.shown).bind(6, save.place.packet).bind(7, save.place.archive);
        insert.bind(8, save.place.entry).bind(9, save.place.entry_index).bind(10, save.place.network);
        insert.bind(11, save.place.node).bind(12, save.new_packet.size).bind(13, save.new_packet.crc32);
        // The start time goes with the pid so that pending_in can ask about this very process. It
        // is stored as a signed number and cast back there, which returns the same value.
        insert.bind(14, save.old_size).bind(15, process.pid).bind(16, static_cast<std::int64_t>(process.start));
        insert.bind(17, host);
        if (insert.step() != SQLITE_DONE) fail_with_database("write");
        // Must be read before the messages go in, since each of their inserts changes the last row
        // id.
        const std::int64_t save_id = sqlite3_last_insert_rowid(db_);

        Statement row(db_,
                      "INSERT INTO messages (save_id, number, from_text, to_text, title, date_text, record) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?)");
        // One statement is prepared once and reset for each message. A save without messages
        // simply adds none.
        for (const DroppedMessage& message : save.messages) {
            row.reset();
            row.bind(1, save_id).bind(2, message.number).bind(3, message.from).bind(4, message.to);
            row.bind(5, message.title).bind(6, message.date).bind_blob(7, message.record);
            if (row.step() != SQLITE_DONE) fail_with_database("write");
        }
        // With keep_days 30 the limit lies 30 * 86400 = 2,592,000 seconds back. The save just
        // added is still pending, so the purge can't take it, however old its deleted_at.
        if (keep_days > 0) {
            Statement purge(db_, "DELETE FROM saves WHERE state = 'done' AND deleted_at < ?");
            purge.bind(1, platform::now_seconds() - keep_days * 86400);
            if (purge.step() != SQLITE_DONE) fail_with_database("write");
        }
        execute("COMMIT;", "write");
        return save_id;
    } catch (const packet::Failure&) {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

// Settling after a restart comes to the same end as these steps, so they
// need not wait for the disk: a step lost with the power is done again by the
// next run, from the packet on disk.
void TrashStore::without_sync(const std::function<void()>& step) {
    // SQLite refuses to change this setting inside a transaction, so `step` has to begin and end
    // its own, as finish_restore does.
    execute("PRAGMA synchronous = NORMAL;", "write");
    try {
        step();
    } catch (const packet::Failure&) {
        // Full sync must come back on the failing path too, or a later add_pending or
        // begin_restore would return before its rows are on the disk. The result is ignored so
        // that the first failure is the one thrown.
        sqlite3_exec(db_, "PRAGMA synchronous = FULL;", nullptr, nullptr, nullptr);
        throw;
    }
    execute("PRAGMA synchronous = FULL;", "write");
}

// A save that is already done, or gone, matches no row, and that is no error: settling the same
// save twice does no harm.
void TrashStore::mark_done(std::int64_t save_id) {
    without_sync([&] {
        Statement done(db_, "UPDATE saves SET state = 'done' WHERE id = ? AND state = 'pending'");
        done.bind(1, save_id);
        if (done.step() != SQLITE_DONE) fail_with_database("write");
    });
}

// The messages go with the save by the cascade. The state is not tested, so the caller must know
// that the packet still holds the messages.
void TrashStore::drop(std::int64_t save_id) {
    Statement gone(db_, "DELETE FROM saves WHERE id = ?");
    gone.bind(1, save_id);
    if (gone.step() != SQLITE_DONE) fail_with_database("write");
}

std::vector<PendingSave> TrashStore::pending_saves(std::optional<std::int64_t> only) {
    return pending_in("SELECT id, shown, packet, archive, entry, entry_index, network, node, new_size, new_crc, "
                      "old_size, pid, pid_start, host FROM saves WHERE state = 'pending'",
                      only);
}

std::vector<PendingSave> TrashStore::pending_restores(std::optional<std::int64_t> only) {
    return pending_in("SELECT id, shown, packet, archive, entry, entry_index, network, node, new_size, new_crc, "
                      "old_size, pid, pid_start, host FROM restores",
                      only);
}

// Both queries must give the same fourteen columns in the same order, since they are read by
// position. The rows are gathered into a vector first, so the reading statement is finished before
// settling writes.
std::vector<PendingSave> TrashStore::pending_in(const char* sql, std::optional<std::int64_t> only) {
    Statement rows(db_, sql);
    std::vector<PendingSave> saves;
    const std::string host = platform::host_name();
    int step;
    while ((step = rows.step()) == SQLITE_ROW) {
        PendingSave save;
        save.id = rows.integer(0);
        save.place = place_from(rows, 1);
        save.new_packet = {rows.integer(8), static_cast<std::uint32_t>(rows.integer(9))};
        save.old_size = rows.integer(10);
        const platform::ProcessIdentity maker{rows.integer(11), static_cast<std::uint64_t>(rows.integer(12))};
        // A save still under way in another program is its own to settle;
        // one made on another machine is left to that machine.
        const bool asked = only && *only == save.id;
        // An asked save passes whatever its maker, since a program settles its own saves while it
        // is still running.
        if (!asked && (rows.text(13) != host || platform::process_running(maker))) continue;
        // Still needed after the test above: with only = 7, a save 5 left by a dead process on
        // this machine gets past that test and is dropped here.
        if (only && !asked) continue;
        saves.push_back(std::move(save));
    }
    // The loop also ends on an error. Without this check a list cut short would pass for a
    // complete one.
    if (step != SQLITE_DONE) fail_with_database("read");
    return saves;
}

// A save's packet is told by its size: a save that drops messages always
// makes the packet smaller (each record is at least its header), so the old
// packet and the new one never have the same size, and a save writes the old
// file never. The new size there: done. The old size there: the save did not
// replace the packet, dropped (the messages are still in it). Neither (the
// packet gone, or changed since by another program): kept, so that no
// message is lost.
void TrashStore::settle_one(const PendingSave& save, const PacketProbe& probe) {
    // With an old size of 5000 and a new one of 4200: 4200 found marks the save done, 5000 drops
    // it, and 4700 or nothing at all marks it done.
    bool old_there = false;
    // An archive may hold several entries of that name. The new size wins wherever it stands in
    // the list, so the old size is just noted and acted on after the loop.
    for (const packet::PacketIdentity& found : probe(save.place)) {
        if (found.size == save.new_packet.size) return mark_done(save.id);
        old_there |= found.size == save.old_size;
    }
    if (old_there) return drop(save.id);
    mark_done(save.id);
}

// The new packet there: the rows go. Otherwise (the old one there, or the
// packet gone or changed since by another program) they are the trash's
// again, so that no message is lost.
void TrashStore::settle_one_restore(const PendingSave& restore, const PacketProbe& probe) {
    // Compares the whole identity, where settle_one goes by the size alone. One match among
    // several entries is enough; an empty answer from the probe cancels the restore.
    for (const packet::PacketIdentity& found : probe(restore.place))
        if (found == restore.new_packet) return finish_restore(restore.id);
    cancel_restore(restore.id);
}

void TrashStore::settle(const PacketProbe& probe, std::optional<std::int64_t> only) {
    // With `only` given, just that save is settled and restores are left alone: the number is a
    // save's id, and restores count their own.
    for (const PendingSave& save : pending_saves(only)) settle_one(save, probe);
    if (!only)
        for (const PendingSave& restore : pending_restores(std::nullopt)) settle_one_restore(restore, probe);
}

void TrashStore::settle_restore(const PacketProbe& probe, std::int64_t restore_id) {
    // The list holds one restore or none, so a restore that is already settled is passed over.
    for (const PendingSave& restore : pending_restores(restore_id)) settle_one_restore(restore, probe);
}

// All the messages are marked or none is. With ids 7 and 8, and 8 gone, the mark on 7 and the
// restores row are rolled back as well.
std::int64_t TrashStore::begin_restore(const RestoreTarget& target, const std::vector<std::int64_t>& message_ids) {
    const platform::ProcessIdentity process = platform::this_process();
    const std::string host = platform::host_name();
    execute("BEGIN IMMEDIATE;", "write");
    try {
        Statement insert(db_,
                         "INSERT INTO restores (shown, packet, archive, entry, entry_index, network, node, new_size, "
                         "new_crc, old_size, pid, pid_start, host) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        insert.bind(1, target.place.shown).bind(2, target.place.packet).bind(3, target.place.archive);
        insert.bind(4, target.place.entry).bind(5, target.place.entry_index).bind(6, target.place.network);
        insert.bind(7, target.place.node).bind(8, target.new_packet.size).bind(9, target.new_packet.crc32);
        insert.bind(10, target.old_size).bind(11, process.pid).bind(12, static_cast<std::int64_t>(process.start));
        insert.bind(13, host);
        if (insert.step() != SQLITE_DONE) fail_with_database("write");
        const std::int64_t restore_id = sqlite3_last_insert_rowid(db_);

        // Only a row still in the trash, and not on its way back already.
        Statement mark(db_,
                       "INSERT INTO restoring (message_id, restore_id) SELECT m.id, ? FROM messages m "
                       "JOIN saves s ON s.id = m.save_id WHERE s.state = 'done' AND m.id = ?"
                       " AND m.id NOT IN (SELECT message_id FROM restoring)");
        // An id given twice fails on its second turn, because the first has already put it in
        // restoring.
        for (const std::int64_t id : message_ids) {
            mark.reset();
            mark.bind(1, restore_id).bind(2, id);
            if (mark.step() != SQLITE_DONE) fail_with_database("write");
            // An INSERT ... SELECT that finds no row still ends with SQLITE_DONE, so the count of
            // changed rows is what tells that the message was not available.
            if (sqlite3_changes(db_) != 1)
                packet::fail("Message " + std::to_string(id) + " is no longer in the trash " + path_ +
                                 " (another program restored or purged it)",
                             1, packet::FailureKind::packet_changed);
        }
        execute("COMMIT;", "write");
        return restore_id;
    } catch (const packet::Failure&) {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

void TrashStore::finish_restore(std::int64_t restore_id) {
    without_sync([&] {
        // Begun inside the step, after without_sync has changed the sync setting, which can't be
        // done within a transaction.
        execute("BEGIN IMMEDIATE;", "write");
        try {
            // Must come before the restores row is deleted: that delete cascades to the marks, and
            // without them the messages could no longer be found and would be listed in the trash
            // again.
            Statement gone(db_, "DELETE FROM messages WHERE id IN (SELECT message_id FROM restoring WHERE restore_id = ?)");
            gone.bind(1, restore_id);
            if (gone.step() != SQLITE_DONE) fail_with_database("write");
            Statement done(db_, "DELETE FROM restores WHERE id = ?");
            done.bind(1, restore_id);
            if (done.step() != SQLITE_DONE) fail_with_database("write");
            // Clears saves that have no message left. A save of three messages with one restored
            // stays, with the other two.
            execute("DELETE FROM saves WHERE state = 'done' AND id NOT IN (SELECT save_id FROM messages);", "write");
            execute("COMMIT;", "write");
        } catch (const packet::Failure&) {
            // The rollback must end the transaction before the failure reaches without_sync, which
            // then sets full sync again.
            sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
            throw;
        }
    });
}

// The cascade removes the marks and the messages themselves are not touched, so list() and get()
// find them again.
void TrashStore::cancel_restore(std::int64_t restore_id) {
    Statement gone(db_, "DELETE FROM restores WHERE id = ?");
    gone.bind(1, restore_id);
    if (gone.step() != SQLITE_DONE) fail_with_database("write");
}

std::vector<TrashedMessage> TrashStore::list() {
    // kNotRestoring begins with AND and names the alias m, so it has to follow a WHERE in a query
    // that calls messages m. The id breaks ties between messages of one save, which share
    // deleted_at.
    Statement rows(db_, (std::string("SELECT ") + kSaveColumns +
                         ", m.id, m.number, m.from_text, m.to_text, m.title, m.date_text FROM messages m "
                         "JOIN saves s ON s.id = m.save_id WHERE s.state = 'done'" + kNotRestoring +
                         " ORDER BY s.deleted_at DESC, m.id DESC")
                            .c_str());
    std::vector<TrashedMessage> messages;
    int step;
    while ((step = rows.step()) == SQLITE_ROW) messages.push_back(message_from(rows));
    if (step != SQLITE_DONE) fail_with_database("read");
    return messages;
}

std::optional<TrashedMessage> TrashStore::get(std::int64_t id) {
    Statement row(db_, (std::string("SELECT ") + kSaveColumns +
                        ", m.id, m.number, m.from_text, m.to_text, m.title, m.date_text, m.record FROM messages m "
                        "JOIN saves s ON s.id = m.save_id WHERE s.state = 'done' AND m.id = ?" + kNotRestoring)
                           .c_str());
    row.bind(1, id);
    const int step = row.step();
    // An unknown id, a message of a pending save and one being restored all end here, with no row
    // and no failure.
    if (step == SQLITE_DONE) return std::nullopt;
    if (step != SQLITE_ROW) fail_with_database("read");
    TrashedMessage message = message_from(row);
    // The record is the column after the six that list() also asks for: 12 to 17 are those, 18 is
    // this.
    message.message.record = row.text(18);
    return message;
}

// The deletes share one transaction: if one fails, the ones before it are undone too.
std::size_t TrashStore::remove(const std::vector<std::int64_t>& ids) {
    execute("BEGIN IMMEDIATE;", "write");
    try {
        std::size_t removed = 0;
        for (const std::int64_t id : ids) {
            Statement gone(db_, "DELETE FROM messages WHERE id = ?");
            gone.bind(1, id);
            if (gone.step() != SQLITE_DONE) fail_with_database("write");
            // An id that is not there, or that comes a second time, adds 0: ids 5, 5 and 9 with no
            // message 9 give 1.
            removed += static_cast<std::size_t>(sqlite3_changes(db_));
        }
        // Otherwise a save whose last message was removed would stay behind as a row that list()
        // never shows.
        execute("DELETE FROM saves WHERE state = 'done' AND id NOT IN (SELECT save_id FROM messages);", "write");
        execute("COMMIT;", "write");
        return removed;
    } catch (const packet::Failure&) {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

std::size_t TrashStore::purge_before(std::int64_t before) {
    execute("BEGIN IMMEDIATE;", "write");
    try {
        // Messages are counted before the delete, because sqlite3_changes leaves out rows removed
        // by a cascade: two saves with 3 and 4 messages would give 2 and not 7. The transaction
        // keeps other writers out between the count and the delete.
        Statement count(db_,
                        "SELECT COUNT(*) FROM messages WHERE save_id IN "
                        "(SELECT id FROM saves WHERE state = 'done' AND deleted_at < ?)");
        count.bind(1, before);
        if (count.step() != SQLITE_ROW) fail_with_database("read");
        const auto removed = static_cast<std::size_t>(count.integer(0));
        // Has to use the same condition as the count above, or the number returned would be wrong.
        // A save deleted exactly at `before` stays.
        Statement purge(db_, "DELETE FROM saves WHERE state = 'done' AND deleted_at < ?");
        purge.bind(1, before);
        if (purge.step() != SQLITE_DONE) fail_with_database("write");
        execute("COMMIT;", "write");
        return removed;
    } catch (const packet::Failure&) {
        sqlite3_exec(db_, "ROLLBACK;", nullptr, nullptr, nullptr);
        throw;
    }
}

std::vector<packet::PacketIdentity> packet_on_disk(const PacketPlace& place) {
    // An empty archive path is what marks a loose packet. Such a packet gives one identity or
    // none, a zipped one as many as its archive has entries of that name.
    if (place.archive.empty()) {
        if (const std::optional<packet::PacketIdentity> identity = packet::identity_of_file(place.packet))
            return {*identity};
        return {};
    }
    // The text is not passed on, since a probe answers with identities alone. With an empty
    // answer, settle_one and settle_one_restore both keep the messages in the trash.
    std::string problem;
    return archive::archive_entry_identities(place.archive, place.entry, problem);
}

}  // namespace trash
