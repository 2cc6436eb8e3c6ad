// The trash from the command line: the forms of --trash and --restore in the
// argument reader; the listing and its filters; --trash --show as --show;
// the export as a packet file and its refusal on a terminal; --purge; the
// restore round trip (the packet's bytes against the builder's records),
// into a zipped packet (its other entries keep their bytes) and into a new
// packet; the refusals (a packet changed meanwhile, an archive gone, a
// damaged record or target without --force); a restore under way settled by
// the packet on disk.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/packet_deletion.h"
#include "cli/trash_commands.h"
#include "cli/trash_restore.h"
#include "packet/packet_identity.h"
#include "platform/system/system.h"
#include "support/inspection.h"
#include "support/packet_builder.h"
#include "support/scoped_unset_env.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"
#include "trash/trash_store.h"

namespace fs = std::filesystem;

namespace {

const packet::NetworkTable kNetworks{{"DIRECTmail", "ALPHANET"}};

PacketBuilder four_records() {
    PacketBuilder packet;
    packet.add(TestMessage{.from_user = 3, .distribution = {10, 20}, .title = "First", .text = "first\r\n"})
        .add(TestMessage{.title = "Second", .from_name = "ALICE", .to_name = "BOB", .text = std::string(700, 's')})
        .add(TestMessage{.subtype = 105, .title = "Third", .from_node = "7", .text = "third"})
        .add(TestMessage{.title = "Fourth", .from_name = "CAROL", .text = "fourth\r\n"});
    return packet;
}

std::string as_text(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The builder's records `order` (from 0) one after the other.
Bytes records(const PacketBuilder& packet, const std::vector<std::size_t>& order) {
    return packet.records_bytes(order);
}

// Runs one request of the command line in this process, its output caught.
Inspection run_command(std::vector<const char*> args, bool terminal = false, const cli::DeletionHooks& hooks = {}) {
    const cli::CommandLine line = command_line(args);
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    const cli::InspectorOutput output{out, errors, terminal, platform::ColourMode::ansi8};
    Inspection run;
    switch (line.request) {
        case cli::Request::delete_messages: run.status = cli::run_deletion(line, kNetworks, output); break;
        case cli::Request::restore: run.status = cli::run_restore(line, output, hooks); break;
        case cli::Request::show:
        case cli::Request::list: run.status = cli::run_inspector(line, kNetworks, output); break;
        case cli::Request::trash_list:
        case cli::Request::trash_show:
        case cli::Request::trash_export:
        case cli::Request::trash_purge: run.status = cli::run_trash(line, kNetworks, output, platform::now_seconds()); break;
        default: ADD_FAILURE() << "not a request of these tests: " << line.problem; break;
    }
    run.out = file_contents(out);
    run.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return run;
}

// The IDs of a listing, in its order.
std::vector<std::string> listed_ids(const std::string& listing) {
    std::vector<std::string> ids;
    std::size_t at = 0;
    while (at < listing.size()) {
        const std::size_t end = listing.find('\n', at);
        ids.push_back(listing.substr(at, listing.find('\t', at) - at));
        at = end == std::string::npos ? listing.size() : end + 1;
    }
    return ids;
}

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1)
        fields.push_back(line.substr(at, tab - at));
    fields.push_back(line.substr(at, line.find('\n', at) - at));
    return fields;
}

packet::PacketIdentity identity(const Bytes& bytes) {
    return *packet::identity_of_bytes(static_cast<std::int64_t>(bytes.size()),
                                      [&bytes](std::int64_t offset, void* buffer, std::size_t n) {
                                          std::memcpy(buffer, bytes.data() + offset, n);
                                          return n;
                                      });
}

class TrashCommands : public ::testing::Test {
protected:
    TempDir dir;
    TempDir work;   // the current directory
    std::string trash_path = dir.file("data/trash.db");
    ScopedEnv trash_env{"NETLOUPE_TRASH", trash_path};
    ScopedCurrentDir here{work.path()};

    std::string packet_file(const char* name) { return dir.file(name); }
    std::size_t trashed() {
        trash::TrashStore store;
        EXPECT_FALSE(store.open(trash_path));
        return store.list().size();
    }
};

TEST(TrashCommandLine, FormsOfTrashAndRestoreAndWhatTheyRefuse) {
    struct Case {
        std::vector<const char*> args;
        cli::Request request;
        std::string problem;   // for bad_usage
    };
    const Case cases[] = {
        {{"--trash"}, cli::Request::trash_list, ""},
        {{"--trash", "--json", "title=x", "packet=P1", "node=12"}, cli::Request::trash_list, ""},
        {{"--trash", "--show", "7"}, cli::Request::trash_show, ""},
        {{"--show", "7", "--trash"}, cli::Request::trash_show, ""},
        {{"--show", "7", "P.PKT"}, cli::Request::show, ""},
        {{"--trash", "--export", "1", "2"}, cli::Request::trash_export, ""},
        {{"--trash", "--purge", "30"}, cli::Request::trash_purge, ""},
        {{"--restore", "3", "1", "--to", "NEW.PKT", "--dry-run", "--force"}, cli::Request::restore, ""},
        {{"--trash", "subject=x"}, cli::Request::bad_usage,
         "--trash takes from=, to=, title=, text=, packet= or node= and a pattern, not \"subject=x\""},
        {{"--trash", "node="}, cli::Request::bad_usage, "--trash node= needs a pattern"},
        {{"--trash", "--show", "0"}, cli::Request::bad_usage,
         "--show takes a trash ID (as --trash lists them), not \"0\""},
        {{"--trash", "--show", "1", "P.PKT"}, cli::Request::bad_usage, "--trash --show takes no packet, not \"P.PKT\""},
        {{"--trash", "--show", "1", "--export", "2"}, cli::Request::bad_usage,
         "--trash --show and --trash --export do not go together"},
        {{"--trash", "--export"}, cli::Request::bad_usage, "--trash --export needs a trash ID (as --trash lists them)"},
        {{"--restore"}, cli::Request::bad_usage, "--restore needs a trash ID (as --trash lists them)"},
        {{"--restore", "P.PKT"}, cli::Request::bad_usage,
         "--restore takes trash IDs (as --trash lists them), not \"P.PKT\""},
        {{"--restore", "1", "--to"}, cli::Request::bad_usage, "--to needs a packet"},
        {{"--delete", "1", "--to", "X", "P.PKT"}, cli::Request::bad_usage, "--to goes with --restore"},
        {{"--restore", "1", "--json"}, cli::Request::bad_usage,
         "--json goes with --list, --delete, --delete-matching, --find, --check, --nodes or --trash"},
        {{"--trash", "--dry-run"}, cli::Request::bad_usage, "--dry-run goes with --delete, --delete-matching or --restore"},
        {{"--export", "1"}, cli::Request::bad_usage, "--export goes with --trash"},
        {{"--purge", "9"}, cli::Request::bad_usage, "--purge goes with --trash"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const char* arg : c.args) shown += std::string(arg) + " ";
        SCOPED_TRACE(shown);
        const cli::CommandLine line = command_line(c.args);
        EXPECT_EQ(line.request, c.request) << line.problem;
        EXPECT_EQ(line.problem, c.problem);
    }
    const cli::CommandLine list = command_line({"--trash", "title=x", "packet=P1", "node=12"});
    ASSERT_EQ(list.patterns.size(), 1u);
    EXPECT_EQ(list.patterns[0].field, cli::MatchField::title);
    ASSERT_EQ(list.place_patterns.size(), 2u);
    EXPECT_FALSE(list.place_patterns[0].node);
    EXPECT_TRUE(list.place_patterns[1].node);
    EXPECT_FALSE(list.argument);   // the filters are no packet
    const cli::CommandLine restore = command_line({"--restore", "3", "1", "--to", "NEW.PKT"});
    EXPECT_EQ(restore.trash_ids, (std::vector<std::int64_t>{3, 1}));
    EXPECT_EQ(restore.restore_to, "NEW.PKT");
    EXPECT_EQ(command_line({"--trash", "--purge", "30"}).purge_days, 30);
    EXPECT_EQ(command_line({"--show", "7", "--trash"}).trash_id, 7);
}

// Newest first, one line of id, when, who, how, where, from, to, title;
// every filter must match; --json the same as objects.
TEST_F(TrashCommands, ListingNewestFirstFilteredByFieldsPacketAndNode) {
    const PacketBuilder packet = four_records();
    const std::string first = packet_file("P1.PKT"), second = packet_file("P2.PKT");
    write_bytes(first, packet.bytes());
    write_bytes(second, packet.bytes());
    ASSERT_EQ(run_command({"--delete", "2,3", first.c_str()}).status, 0);
    ASSERT_EQ(run_command({"--delete-matching", "from=CAROL", second.c_str()}).status, 0);

    const Inspection all = run_command({"--trash"});
    ASSERT_EQ(all.status, 0) << all.errors;
    EXPECT_EQ(listed_ids(all.out), (std::vector<std::string>{"3", "2", "1"}));
    const std::vector<std::string> line = fields_of(all.out.substr(0, all.out.find('\n')));
    ASSERT_EQ(line.size(), 8u);
    EXPECT_EQ(line[3], "--delete-matching from=CAROL");
    EXPECT_EQ(line[4], second);
    EXPECT_EQ(line[5].rfind("CAROL @1", 0), 0u) << line[5];
    EXPECT_EQ(line[7], "Fourth");
    EXPECT_EQ(line[1].size(), 20u) << line[1];   // 2024-01-02T03:04:05Z

    struct Case {
        std::vector<const char*> filters;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {{"title=second"}, {"1"}},
        {{"title=Second"}, {"1"}},
        {{"title=SECOND"}, {}},                           // smartcase, as --delete-matching
        {{"packet=P1\\.PKT$"}, {"2", "1"}},
        {{"packet=P1", "from=alice"}, {"1"}},              // every filter
        {{"text=^s+$"}, {"1"}},                           // the text as --show lays it out
        {{"from=CAROL @1 DIRECTmail"}, {"3"}},            // the network as --list names it
        {{"node=."}, {}},                                 // none deleted through NETWORKID=x
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filters.front());
        std::vector<const char*> args = {"--trash"};
        args.insert(args.end(), c.filters.begin(), c.filters.end());
        const Inspection run = run_command(args);
        EXPECT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.out.empty() ? std::vector<std::string>{} : listed_ids(run.out), c.ids);
    }
    const Inspection json = run_command({"--trash", "--json", "title=Fourth"});
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.rfind("[\n{\"id\":3,", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\"title\":\"Fourth\""), std::string::npos);
    EXPECT_NE(json.out.find("\"number\":4"), std::string::npos);
    EXPECT_EQ(run_command({"--trash", "--json", "title=nothing"}).out, "[]\n");

    const Inspection bad = run_command({"--trash", "title=("});
    EXPECT_EQ(bad.status, 255);
    EXPECT_EQ(bad.errors.rfind("netloupe: --trash title=: ", 0), 0u) << bad.errors;
}

// --trash --show ID prints what --show printed of the message in its packet;
// --export writes the records as a packet file, never to a terminal; --purge
// takes the rows older than DAYS; an ID not in the trash is status 1.
TEST_F(TrashCommands, ShowExportAndPurge) {
    const PacketBuilder packet = four_records();
    const std::string path = packet_file("P1.PKT");
    write_bytes(path, packet.bytes());
    const Inspection shown_before = run_command({"--show", "2", path.c_str()});
    ASSERT_EQ(run_command({"--delete", "2,4", path.c_str()}).status, 0);

    const Inspection shown = run_command({"--trash", "--show", "1"});
    EXPECT_EQ(shown.status, 0) << shown.errors;
    EXPECT_EQ(shown.out, shown_before.out);

    const Inspection on_terminal = run_command({"--trash", "--export", "1"}, true);
    EXPECT_EQ(on_terminal.status, 255);
    EXPECT_EQ(on_terminal.out, "");
    EXPECT_NE(on_terminal.errors.find("not to a terminal"), std::string::npos) << on_terminal.errors;

    const Inspection exported = run_command({"--trash", "--export", "2", "1"});
    EXPECT_EQ(exported.status, 0) << exported.errors;
    EXPECT_EQ(exported.out, as_text(records(packet, {3, 1})));
    const std::string file = packet_file("EXPORT.PKT");
    write_text(file, exported.out);
    const Inspection listed = run_command({"--list", file.c_str()});
    EXPECT_EQ(listed.status, 0) << listed.errors;
    EXPECT_EQ(std::count(listed.out.begin(), listed.out.end(), '\n'), 2);

    for (const std::vector<const char*>& args : {std::vector<const char*>{"--trash", "--show", "9"},
                                                 std::vector<const char*>{"--trash", "--export", "1", "9"}}) {
        const Inspection missing = run_command(args);
        EXPECT_EQ(missing.status, 1);
        EXPECT_EQ(missing.out, "");
        EXPECT_NE(missing.errors.find("holds no message 9"), std::string::npos) << missing.errors;
    }

    // An older save, put in by hand: --purge 10 takes it and leaves today's.
    {
        trash::TrashStore store;
        ASSERT_FALSE(store.open(trash_path));
        trash::TrashedSave save;
        save.place.shown = save.place.packet = path;
        save.how = "viewer";
        save.deleted_at = platform::now_seconds() - 20 * 86400;
        save.messages.push_back({1, "F", "T", "Old", "Date", as_text(packet.record_bytes(0))});
        store.mark_done(store.add_pending(save, 0));
    }
    ::setenv("NETLOUPE_TRASH_DAYS", "0", 1);
    ASSERT_EQ(trashed(), 3u);
    const Inspection purged = run_command({"--trash", "--purge", "10"});
    ::unsetenv("NETLOUPE_TRASH_DAYS");
    EXPECT_EQ(purged.status, 0) << purged.errors;
    EXPECT_EQ(purged.out, "1 message purged\n");
    EXPECT_EQ(trashed(), 2u);
}

// Deleted, then restored: the packet holds the same records (the restored
// ones at its end), the trash none of them; a dry run writes nothing; --to
// a packet that is not there makes it of exactly the records.
TEST_F(TrashCommands, RestoreRoundTrip) {
    const PacketBuilder packet = four_records();
    const std::string path = packet_file("P1.PKT");
    write_bytes(path, packet.bytes());
    ASSERT_EQ(run_command({"--delete", "2-3", path.c_str()}).status, 0);
    ASSERT_EQ(read_bytes(path), records(packet, {0, 3}));

    const Inspection dry = run_command({"--restore", "2", "1", "--dry-run"});
    EXPECT_EQ(dry.status, 0) << dry.errors;
    const std::string target = fs::canonical(path).string();
    EXPECT_EQ(dry.out, "1\t" + target + "\t3\n2\t" + target + "\t4\n" + target + "\t2 to restore\n");
    EXPECT_EQ(read_bytes(path), records(packet, {0, 3}));
    EXPECT_EQ(trashed(), 2u);

    const Inspection run = run_command({"--restore", "2", "1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    EXPECT_EQ(run.out, "1\t" + target + "\t3\n2\t" + target + "\t4\n" + target + "\t2 restored\n");
    EXPECT_EQ(read_bytes(path), records(packet, {0, 3, 1, 2}));
    EXPECT_EQ(trashed(), 0u);
    EXPECT_FALSE(fs::exists(work.file("NETLOUPE.TMP")));
    const Inspection again = run_command({"--restore", "1"});
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(read_bytes(path), records(packet, {0, 3, 1, 2}));

    // Into a packet of its own, made for them.
    ASSERT_EQ(run_command({"--delete", "1,4", path.c_str()}).status, 0);
    const std::string made = packet_file("NEW.PKT");
    const Inspection to = run_command({"--restore", "3", "4", "--to", made.c_str()});
    EXPECT_EQ(to.status, 0) << to.errors;
    EXPECT_EQ(read_bytes(made), records(packet, {0, 2}));
    EXPECT_EQ(read_bytes(path), records(packet, {3, 1}));
    EXPECT_EQ(trashed(), 0u);
}

// A zipped packet: the deletion keeps where it was (archive and entry), the
// restore goes through PKUNZIP and PKZIP; its entry then holds the records
// again, every other entry keeps its bytes, the current directory is left
// empty.
TEST_F(TrashCommands, RestoreIntoAZippedPacket) {
    const PacketBuilder packet = four_records();
    const std::string archive = packet_file("Z0000012.345");
    make_zip(archive, {{"OTHER.TXT", "another entry, deflated", 794581000},
                       {"A0000012.345", as_text(packet.bytes()), 794581508},
                       {"B0000012.345", "stored as it is", 794581600, false}});
    const std::vector<ZipEntryState> before = zip_contents(archive);
    const std::string entry = archive + ":A0000012.345";
    const Inspection deleted = run_command({"--delete", "1", entry.c_str()});
    ASSERT_EQ(deleted.status, 0) << deleted.errors;
    {
        trash::TrashStore store;
        ASSERT_FALSE(store.open(trash_path));
        const std::vector<trash::TrashedMessage> rows = store.list();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].place.archive, fs::canonical(archive).string());
        EXPECT_EQ(rows[0].place.entry, "A0000012.345");
        EXPECT_EQ(store.get(rows[0].id)->message.record, as_text(packet.record_bytes(0)));
    }
    ASSERT_EQ(zip_contents(archive)[1].content, as_text(records(packet, {1, 2, 3})));
    // Some time later: PKZIP -u takes a copy only when it is newer than the
    // entry, which the saved entry of a moment ago, by the clock's two-second
    // steps in the archive, may not be.
    make_zip(archive, {{"OTHER.TXT", "another entry, deflated", 794581000},
                       {"A0000012.345", as_text(records(packet, {1, 2, 3})), 794581508},
                       {"B0000012.345", "stored as it is", 794581600, false}});

    const Inspection run = run_command({"--restore", "1"});
    EXPECT_EQ(run.status, 0) << run.errors;
    const std::vector<ZipEntryState> after = zip_contents(archive);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(after[2], before[2]);
    EXPECT_EQ(after[1].content, as_text(records(packet, {1, 2, 3, 0})));
    EXPECT_EQ(trashed(), 0u);
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

// Each refusal writes nothing and keeps the rows in the trash: a packet
// another program changes meanwhile (status 2), an archive that is gone, a
// packet that is gone, a damaged target or record (status 1 unless --force).
TEST_F(TrashCommands, RestoreRefusalsWriteNothing) {
    const PacketBuilder packet = four_records();
    const std::string path = packet_file("P1.PKT");
    write_bytes(path, packet.bytes());
    ASSERT_EQ(run_command({"--delete", "2", path.c_str()}).status, 0);
    const Bytes saved = read_bytes(path);

    // Another program appends to the packet just before it is replaced.
    cli::DeletionHooks hooks;
    Bytes changed = saved;
    changed.push_back('x');
    hooks.before_save = [&](const std::string&) { write_bytes(path, changed); };
    const Inspection raced = run_command({"--restore", "1"}, false, hooks);
    EXPECT_EQ(raced.status, 2);
    EXPECT_NE(raced.errors.find("was changed by another program"), std::string::npos) << raced.errors;
    EXPECT_EQ(read_bytes(path), changed);
    EXPECT_EQ(trashed(), 1u);

    // A target whose last record runs past its end: the record would become
    // part of that text. --force restores into it all the same.
    Bytes cut = packet.bytes();
    cut.resize(cut.size() - 3);
    const std::string damaged = packet_file("CUT.PKT");
    write_bytes(damaged, cut);
    const Inspection refused = run_command({"--restore", "1", "--to", damaged.c_str()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("is damaged"), std::string::npos) << refused.errors;
    EXPECT_EQ(read_bytes(damaged), cut);
    EXPECT_EQ(trashed(), 1u);
    const Inspection forced = run_command({"--restore", "1", "--to", damaged.c_str(), "--force"});
    EXPECT_EQ(forced.status, 0) << forced.errors;
    Bytes joined = cut;
    const Bytes record = packet.record_bytes(1);
    joined.insert(joined.end(), record.begin(), record.end());
    EXPECT_EQ(read_bytes(damaged), joined);
    EXPECT_EQ(trashed(), 0u);

    // A damaged record (cut short), put in by hand.
    {
        trash::TrashStore store;
        ASSERT_FALSE(store.open(trash_path));
        trash::TrashedSave save;
        save.place.shown = save.place.packet = fs::canonical(path).string();
        save.how = "viewer";
        save.deleted_at = platform::now_seconds();
        Bytes short_record = packet.record_bytes(1);
        short_record.resize(short_record.size() - 10);
        save.messages.push_back({2, "F", "T", "Second", "Date", as_text(short_record)});
        store.mark_done(store.add_pending(save, 0));
    }
    write_bytes(path, saved);
    const Inspection bad_record = run_command({"--restore", "2"});
    EXPECT_EQ(bad_record.status, 1);
    EXPECT_NE(bad_record.errors.find("trash message 2 is damaged"), std::string::npos) << bad_record.errors;
    EXPECT_EQ(read_bytes(path), saved);

    // The packet gone: nothing made in its place unless --to names it.
    fs::remove(path);
    const Inspection gone = run_command({"--restore", "2", "--force"});
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.errors.find("is gone"), std::string::npos) << gone.errors;
    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(trashed(), 1u);

    // A zipped packet whose archive is gone.
    const std::string archive = packet_file("Z0000012.345");
    make_zip(archive, {{"A0000012.345", as_text(packet.bytes()), 794581508}});
    ASSERT_EQ(run_command({"--delete", "1", (archive + ":A0000012.345").c_str()}).status, 0);
    fs::remove(archive);
    const Inspection no_archive = run_command({"--restore", "3"});
    EXPECT_EQ(no_archive.status, 1);
    EXPECT_NE(no_archive.errors.find("The archive " + fs::absolute(archive).string() + " is gone"), std::string::npos)
        << no_archive.errors;
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_EQ(trashed(), 2u);
    EXPECT_TRUE(directory_listing(work.path()).empty());
}

// A restore under way hides its rows; settled by the packet on disk, the new
// packet there takes them out of the trash, the old one (or none) puts them
// back.
TEST_F(TrashCommands, RestoreUnderWaySettlesByThePacketOnDisk) {
    const PacketBuilder packet = four_records();
    const std::string path = packet_file("P1.PKT");
    const Bytes old_bytes = records(packet, {0, 2, 3}), new_bytes = records(packet, {0, 2, 3, 1});
    struct Case {
        const char* name;
        Bytes on_disk;
        std::size_t left;
    };
    for (const Case& c : {Case{"the new packet in place", new_bytes, 0}, Case{"the old one still there", old_bytes, 1},
                          Case{"the packet gone", {}, 1}}) {
        SCOPED_TRACE(c.name);
        fs::remove(trash_path);
        trash::TrashStore store;
        ASSERT_FALSE(store.open(trash_path));
        trash::TrashedSave save;
        save.place.shown = save.place.packet = path;
        save.how = "viewer";
        save.messages.push_back({2, "F", "T", "Second", "Date", as_text(packet.record_bytes(1))});
        store.mark_done(store.add_pending(save, 0));
        const std::int64_t id = store.list().front().id;

        trash::RestoreTarget target;
        target.place = save.place;
        target.new_packet = identity(new_bytes);
        target.old_size = static_cast<std::int64_t>(old_bytes.size());
        const std::int64_t restore = store.begin_restore(target, {id});
        EXPECT_TRUE(store.list().empty());
        EXPECT_FALSE(store.get(id));
        EXPECT_THROW(store.begin_restore(target, {id}), packet::Failure);   // not twice at once
        if (c.on_disk.empty()) fs::remove(path);
        else write_bytes(path, c.on_disk);
        // Under way in a running program (this one): its own to settle.
        store.settle(trash::packet_on_disk);
        EXPECT_TRUE(store.list().empty());
        store.settle_restore(trash::packet_on_disk, restore);
        EXPECT_EQ(store.list().size(), c.left);
    }
}

}  // namespace
