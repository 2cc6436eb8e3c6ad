// crash_saves: crash-consistency trials. Each trial starts a save, or an
// update of a node's archive, and kills the program (its whole process group,
// archivers included) with SIGKILL at a random moment of it. Afterwards the
// packet or the archive must hold exactly its old or its new content, and no
// other file may be left than a complete NETLOUPE.TMP (and, in network mode,
// the complete unpacked packet), or a complete copy under the private name
// (NAME.digits.tmp) a replacement gives the finished file for the moment
// before its rename: a kill in that moment leaves it, whole; the next
// replacement of the same file removes it. Such copies are counted apart, and
// so is a NETLOUPE.TMP left by the kill. In the two file-mode cases every
// trial then runs the next save in the same folder, uninterrupted (a while
// later: what the kill left is made two minutes old first), which must give
// the packet without its first record and leave nothing beside it.
//
//   crash_saves [--trials N] [--size MB] [--seed S] [CASE...]
//
// Cases (all by default):
//   save          netloupe saves a packet of about MB megabytes (default 32)
//                 in the current directory
//   save-across   the same with the packet on another file system (/dev/shm)
//   pkzip         PKZIP.EXE -u puts a packet of that size into an archive
//   network       network mode on the demo tree: a message of a zipped packet
//                 deleted, the packet saved and put back into the node's archive
//   delete        netloupe --delete 1 of the packet of the save case, without
//                 a terminal
//   save-trash, delete-trash
//                 save and delete with the trash on (a file of its own): after
//                 each trial `netloupe --trash --json`, which settles what the
//                 kill left pending, must list nothing when the packet is the
//                 old one and exactly its first record (--trash --export) when
//                 it is the new one
//   delete-zipped netloupe --delete 1 ARCHIVE:ENTRY of the network case's
//                 zipped packet: unpacked, saved and put back with PKZIP.EXE
//   race          no kill: two netloupe started in two folders open the same
//                 packet, one deletes its first message, the other its second,
//                 and both are answered Y at once. One save must win and the
//                 other say that the packet was changed by another program; a
//                 save that ends well but whose deletion is not in the packet
//                 is a lost one.
// The moments are spread evenly over the time an uninterrupted run of the
// same work takes, measured first. Prints a line per case; exits 1 when any
// trial failed or lost a save.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench_packet.h"
#include "support/record_starts.h"
#include "support/vterm_terminal.h"
#include "support/zip_read.h"

namespace fs = std::filesystem;

namespace {

const std::string kBin = NETLOUPE_BIN_DIR;
constexpr const char* kPacketName = "P0000001.001";
constexpr const char* kCopyName = "NETLOUPE.TMP";
constexpr int kWaitMs = 60000;

using Clock = std::chrono::steady_clock;

std::int64_t ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Whether `name` is a private name the program gives a finished copy of
// `target` for the moment before renaming it over `target`: TARGET.digits.tmp.
bool is_private_copy_of(const std::string& name, const std::string& target) {
    const std::string tail = ".tmp";
    if (name.size() <= target.size() + 1 + tail.size() || name.compare(0, target.size(), target) != 0 ||
        name[target.size()] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(target.size() + 1),
                       name.end() - static_cast<std::ptrdiff_t>(tail.size()),
                       [](char c) { return c >= '0' && c <= '9'; });
}

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

void empty_directory(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
}

fs::path make_scratch(const char* base) {
    std::string pattern = std::string(base) + "/netloupe-crash-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror(pattern.c_str());
        std::exit(2);
    }
    return pattern;
}

bool is_regular_file_itself(const fs::path& path) { return fs::symlink_status(path).type() == fs::file_type::regular; }

// The entries in name order, as the archive has always been built.
std::string zip_bytes(const fs::path& scratch, const std::map<std::string, std::string>& entries, time_t mtime) {
    const std::optional<std::string> bytes =
        zip_archive_bytes(scratch, std::vector<std::pair<std::string, std::string>>(entries.begin(), entries.end()), mtime);
    if (!bytes) {
        std::fprintf(stderr, "cannot build the reference archive\n");
        std::exit(2);
    }
    return *bytes;
}

// One case: how to run its work (until `kill_after_ms`, or to its end when
// negative), and how to judge what is left. A judge returns "old", "new", or
// a description of what is wrong.
// `copy_left` tells whether a NETLOUPE.TMP is left; `next_save`, where the
// case has one, runs the next save and says what is wrong after it ("" for
// nothing).
struct Case {
    std::string name;
    std::function<void()> prepare;
    std::function<bool(std::int64_t kill_after_ms, std::int64_t& work_ms)> run;
    std::function<std::string()> judge;
    std::function<bool()> copy_left;
    std::function<std::string()> next_save;
};

struct Tally {
    int old_content = 0, new_content = 0, failures = 0, copies_left = 0, tmp_left = 0, left_after_next = 0;
};

// A verdict "old" or "new", with " +copy" when a complete copy was left under
// a private name (the program killed between naming it and the rename).
constexpr const char* kCopyLeft = " +copy";

// Runs the work to its end once, to know how long it takes and that it gives
// the new content, then the trials with their kills.
Tally run_case(const Case& c, int trials, std::mt19937& random, std::int64_t& full_ms) {
    Tally tally;
    c.prepare();
    if (!c.run(-1, full_ms) || c.judge() != "new") {
        std::fprintf(stderr, "%s: an uninterrupted run did not give the new content: %s\n", c.name.c_str(),
                     c.judge().c_str());
        tally.failures = trials;
        return tally;
    }
    std::uniform_int_distribution<std::int64_t> moment(0, full_ms + full_ms / 10 + 1);
    for (int trial = 0; trial < trials; ++trial) {
        c.prepare();
        std::int64_t ignored = 0;
        const std::int64_t kill_after = moment(random);
        if (!c.run(kill_after, ignored)) {
            std::fprintf(stderr, "%s trial %d: the work could not be started\n", c.name.c_str(), trial);
            ++tally.failures;
            continue;
        }
        std::string verdict = c.judge();
        const std::size_t copy = verdict.find(kCopyLeft);
        if (copy != std::string::npos && copy + std::strlen(kCopyLeft) == verdict.size()) {
            ++tally.copies_left;
            verdict.erase(copy);
        }
        if (verdict == "old") {
            ++tally.old_content;
        } else if (verdict == "new") {
            ++tally.new_content;
        } else {
            ++tally.failures;
            std::fprintf(stderr, "%s trial %d (killed after %lld ms): %s\n", c.name.c_str(), trial,
                         static_cast<long long>(kill_after), verdict.c_str());
            continue;
        }
        if (c.copy_left && c.copy_left()) ++tally.tmp_left;
        if (c.next_save) {
            const std::string after = c.next_save();
            if (!after.empty()) {
                ++tally.left_after_next;
                ++tally.failures;
                std::fprintf(stderr, "%s trial %d (killed after %lld ms), the next save: %s\n", c.name.c_str(), trial,
                             static_cast<long long>(kill_after), after.c_str());
            }
        }
    }
    return tally;
}

// Waits while reading the terminal, then kills the program's process group.
void kill_after(e2e::VtermTerminal& t, std::int64_t ms) {
    t.wait_until([] { return false; }, static_cast<int>(ms));
    if (t.running()) ::kill(-t.pid(), SIGKILL);
    t.wait_exit(kWaitMs);
}

// The environment that runs netloupe on the demo host tree at `drive_c`.
std::vector<std::string> host_environment(const fs::path& drive_c) {
    auto env = e2e::default_environment();
    env.push_back("VBBS=C:\\VBBS");
    env.push_back("NETLOUPE_DRIVE_C=" + drive_c.string());
    return env;
}

// The message shown marked deleted, the viewer left and the save question
// answered Y: the save starts when this returns true.
bool delete_and_answer_yes(e2e::VtermTerminal& t) {
    t.send("\x1b[3~");
    if (!t.wait_for_text("Deleted", kWaitMs)) return false;
    t.send("\x1b");
    if (!t.wait_for_text("Save changes [Y/n]?", kWaitMs)) return false;
    t.send("Y");
    return true;
}

// netloupe on `packet` from `cwd` with the host configuration of the demo
// tree at `drive_c`: its first message deleted, Esc, Y.
bool run_save(const fs::path& drive_c, const fs::path& packet, const fs::path& cwd, std::int64_t kill_after_ms,
              std::int64_t& work_ms) {
    e2e::VtermTerminal t;
    if (!t.run({kBin + "/netloupe", packet.string()}, host_environment(drive_c), cwd.string())) return false;
    if (!t.wait_for_text("Msg number: 1 of", kWaitMs)) return false;
    if (!delete_and_answer_yes(t)) return false;
    const Clock::time_point start = Clock::now();
    if (kill_after_ms >= 0) {
        kill_after(t, kill_after_ms);
        return true;
    }
    const bool ended = t.wait_exit(kWaitMs) == 0;
    work_ms = ms_since(start);
    return ended;
}

// What a save leaves: the packet old or new, a regular file; beside it and
// in the current directory nothing but a complete NETLOUPE.TMP.
std::string judge_save(const fs::path& packet, const fs::path& cwd, const std::string& old_bytes,
                       const std::string& new_bytes) {
    if (!is_regular_file_itself(packet)) return "the packet is no regular file";
    const std::string now = read_file(packet);
    const std::string verdict = now == old_bytes ? "old" : now == new_bytes ? "new" : "";
    if (verdict.empty()) return "the packet is neither the old nor the new one (" + std::to_string(now.size()) + " bytes)";
    int copies = 0;
    for (const fs::path& dir : {cwd, packet.parent_path()}) {
        for (const std::string& name : names_in(dir)) {
            if (name == packet.filename()) continue;
            if (dir == cwd && name == kCopyName) {
                if (read_file(cwd / kCopyName) != new_bytes) return "NETLOUPE.TMP is left incomplete";
                continue;
            }
            if (dir == packet.parent_path() && is_private_copy_of(name, packet.filename()) && copies == 0) {
                if (read_file(dir / name) != new_bytes) return "a copy is left incomplete: " + (dir / name).string();
                ++copies;
                continue;
            }
            return "a file is left: " + (dir / name).string();
        }
    }
    return copies == 0 ? verdict : verdict + kCopyLeft;
}

std::vector<std::int64_t> record_starts(const fs::path& path) {
    bool opened = false;
    return read_record_starts(path, opened);   // none when it cannot be read
}

// Makes every file in `dir` but `keep` two minutes old: what a kill left
// looks as it does to a save that comes a while later.
void age_all_but(const fs::path& dir, const std::string& keep) {
    const time_t then = std::time(nullptr) - 120;
    const utimbuf times{then, then};
    for (const std::string& name : names_in(dir))
        if (name != keep) ::utime((dir / name).c_str(), &times);
}

// The next save of `packet` from `cwd`, uninterrupted, after a killed one:
// it must give the packet without its first record, and leave nothing else
// in either folder (what the kill left is removed or replaced). "" when so.
std::string next_save_clears(const fs::path& drive_c, const fs::path& packet, const fs::path& cwd) {
    const std::string before = read_file(packet);
    const std::vector<std::int64_t> starts = walk_record_starts(before);
    if (starts.size() < 2) return "the packet has too few records for another save";
    const std::string expected = before.substr(static_cast<std::size_t>(starts[1]));
    age_all_but(cwd, packet.parent_path() == cwd ? packet.filename().string() : "");
    age_all_but(packet.parent_path(), packet.filename());
    std::int64_t ms = 0;
    if (!run_save(drive_c, packet, cwd, -1, ms)) return "it did not end with status 0";
    if (read_file(packet) != expected) return "the packet is not the one before without its first record";
    for (const fs::path& dir : {cwd, packet.parent_path()})
        for (const std::string& name : names_in(dir))
            if (!(dir == packet.parent_path() && name == packet.filename()))
                return "a file is left: " + (dir / name).string();
    return "";
}

constexpr const char* kChangedByAnother = "was changed by another program, changes aborted.";

// One of the two racing programs: started from `cwd` on `packet` (a path
// relative to `cwd`), message `which` + 1 deleted, the save question shown.
bool to_save_question(e2e::VtermTerminal& t, const fs::path& drive_c, const std::string& packet, const fs::path& cwd,
                      int which) {
    if (!t.run({kBin + "/netloupe", packet}, host_environment(drive_c), cwd.string())) return false;
    if (!t.wait_for_text("Msg number: 1 of", kWaitMs)) return false;
    if (which == 1) {
        t.send("\r");
        if (!t.wait_for_text("Msg number: 2 of", kWaitMs)) return false;
    }
    t.send("\x1b[3~");
    if (!t.wait_for_text("Deleted", kWaitMs)) return false;
    t.send("\x1b");
    return t.wait_for_text("Save changes [Y/n]?", kWaitMs);
}

// How a racing program ended: its status, and whether it said that the
// packet was changed by another program (its box is then answered).
struct RaceEnd {
    int status = -1;
    bool said_changed = false;
};

RaceEnd race_end(e2e::VtermTerminal& t) {
    RaceEnd end;
    t.wait_until([&] { return t.screen_text().find(kChangedByAnother) != std::string::npos; }, kWaitMs);
    end.said_changed = t.screen_text().find(kChangedByAnother) != std::string::npos;
    if (end.said_changed && t.running()) t.send("\r");
    end.status = t.wait_exit(kWaitMs);
    return end;
}

struct RaceTally {
    int first_saved = 0, second_saved = 0, lost = 0, failures = 0;
};

// Two saves of one packet from two folders, `trials` times (see "race" above).
RaceTally run_race(const fs::path& root, const fs::path& drive_c, const PacketBuilder& packet, int trials) {
    RaceTally tally;
    const fs::path queue = root / "race" / "queue";
    const fs::path folders[2] = {root / "race" / "a", root / "race" / "b"};
    const std::string old_bytes(packet.bytes().begin(), packet.bytes().end());
    const std::int64_t first_end = packet.records()[0].end, second_end = packet.records()[1].end;
    // The packet without the record each of the two deletes.
    const std::string without[2] = {
        old_bytes.substr(static_cast<std::size_t>(first_end)),
        old_bytes.substr(0, static_cast<std::size_t>(first_end)) + old_bytes.substr(static_cast<std::size_t>(second_end))};
    for (int trial = 0; trial < trials; ++trial) {
        fs::remove_all(root / "race");
        for (const fs::path& dir : {queue, folders[0], folders[1]}) fs::create_directories(dir);
        write_file(queue / kPacketName, old_bytes);
        std::string wrong;
        {
            e2e::VtermTerminal programs[2] = {e2e::VtermTerminal(132, 25), e2e::VtermTerminal(132, 25)};
            for (int i = 0; i < 2 && wrong.empty(); ++i)
                if (!to_save_question(programs[i], drive_c, std::string("../queue/") + kPacketName, folders[i], i))
                    wrong = "program " + std::to_string(i + 1) + " did not come to the save question";
            if (wrong.empty()) {
                programs[0].send("Y");
                programs[1].send("Y");
                const RaceEnd ends[2] = {race_end(programs[0]), race_end(programs[1])};
                const std::string now = read_file(queue / kPacketName);
                int saved = -1;
                for (int i = 0; i < 2; ++i)
                    if (now == without[i]) saved = i;
                for (int i = 0; i < 2; ++i) {
                    if (i == saved) {
                        if (ends[i].status != 0 || ends[i].said_changed) wrong = "the save that won did not end well";
                    } else if (ends[i].status == 0 && !ends[i].said_changed) {
                        ++tally.lost;   // it ended well, and its deletion is not in the packet
                        wrong = "lost";
                    } else if (ends[i].status != 255 || !ends[i].said_changed) {
                        wrong = "program " + std::to_string(i + 1) + " ended with status " +
                                std::to_string(ends[i].status) + " without saying the packet was changed";
                    }
                }
                if (wrong.empty() && saved < 0) wrong = "the packet is neither program's save";
                if (wrong.empty()) ++(saved == 0 ? tally.first_saved : tally.second_saved);
            }
        }
        for (const fs::path& dir : {queue, folders[0], folders[1]})
            for (const std::string& name : names_in(dir))
                if (wrong.empty() && !(dir == queue && name == kPacketName)) wrong = "a file is left: " + (dir / name).string();
        if (!wrong.empty()) {
            if (wrong != "lost") ++tally.failures;
            std::fprintf(stderr, "race trial %d: %s\n", trial, wrong.c_str());
        }
    }
    fs::remove_all(root / "race");
    return tally;
}

// netloupe --delete 1 ARGUMENT from `cwd`, without a terminal, in a process
// group of its own (the archivers it runs are killed with it).
bool run_scripted_delete(const fs::path& drive_c, const std::string& argument, const fs::path& cwd,
                         std::int64_t kill_after_ms, std::int64_t& work_ms) {
    const Clock::time_point start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::setpgid(0, 0);
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::setenv("VBBS", "C:\\VBBS", 1);
        ::setenv("NETLOUPE_DRIVE_C", drive_c.c_str(), 1);
        ::execl((kBin + "/netloupe").c_str(), "netloupe", "--delete", "1", argument.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    if (child < 0) return false;
    ::setpgid(child, child);
    int status = 0;
    if (kill_after_ms >= 0) {
        while (ms_since(start) < kill_after_ms && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(200);
        ::kill(-child, SIGKILL);
    }
    ::waitpid(child, &status, 0);
    work_ms = ms_since(start);
    return kill_after_ms >= 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Runs `argv` with NETLOUPE_TRASH=`trash`, its standard output into `out`;
// whether it ended with status 0.
bool run_with_trash(const std::vector<std::string>& argv, const fs::path& trash, const fs::path& out) {
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int null = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0) ::_exit(126);
        ::dup2(fd, 1);
        ::dup2(null, 2);
        ::setenv("NETLOUPE_TRASH", trash.c_str(), 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    if (child < 0) return false;
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The trash after a killed save, as the next run of the program sees it (it
// settles what the kill left pending first): nothing when the packet is the
// old one, exactly the dropped record when it is the new one. "" when so.
std::string judge_trash(const fs::path& trash, const std::string& verdict, const std::string& dropped) {
    const fs::path listing = trash.parent_path() / "listing";
    if (!run_with_trash({kBin + "/netloupe", "--trash", "--json"}, trash, listing))
        return "netloupe --trash --json failed afterwards";
    std::vector<std::string> ids;
    const std::string json = read_file(listing);
    for (std::size_t at = json.find("{\"id\":"); at != std::string::npos; at = json.find("{\"id\":", at + 1))
        ids.push_back(json.substr(at + 6, json.find(',', at) - at - 6));
    if (verdict == "old")
        return ids.empty() ? "" : "the packet is the old one, but the trash holds " + std::to_string(ids.size());
    if (ids.size() != 1) return "the packet is the new one, but the trash holds " + std::to_string(ids.size());
    const fs::path exported = trash.parent_path() / "exported";
    if (!run_with_trash({kBin + "/netloupe", "--trash", "--export", ids[0]}, trash, exported))
        return "netloupe --trash --export failed afterwards";
    if (read_file(exported) != dropped) return "the trashed record is not the dropped one";
    return "";
}

// A case's judge with the trash's judgement after it.
std::function<std::string()> judged_with_trash(std::function<std::string()> judge, fs::path trash,
                                                std::string dropped) {
    return [judge, trash, dropped]() -> std::string {
        const std::string verdict = judge();
        std::string content = verdict;
        const std::size_t copy = content.find(kCopyLeft);
        if (copy != std::string::npos) content.erase(copy);
        if (content != "old" && content != "new") return verdict;
        const std::string problem = judge_trash(trash, content, dropped);
        return problem.empty() ? verdict : problem;
    };
}

// The trash's files, gone: each trial starts without one.
void remove_trash(const fs::path& trash) {
    for (const char* tail : {"", "-wal", "-shm", "-journal"}) fs::remove(trash.string() + tail);
}

std::string packet_without_first(const PacketBuilder& packet) {
    const Bytes& all = packet.bytes();
    return std::string(all.begin() + packet.records()[1].record_start, all.end());
}

}  // namespace

int main(int argc, char** argv) {
    int trials = 100;
    int size_mb = 32;
    unsigned seed = std::random_device{}();
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--trials" && i + 1 < argc) trials = std::atoi(argv[++i]);
        else if (arg == "--size" && i + 1 < argc) size_mb = std::atoi(argv[++i]);
        else if (arg == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: crash_saves [--trials N] [--size MB] [--seed S] [save|delete|save-trash|delete-trash|save-across|pkzip|network|delete-zipped|race...]\n");
            return 2;
        } else wanted.push_back(arg);
    }
    std::mt19937 random(seed);
    // The cases without "-trash" in their name save without it, as before it
    // was made; the others name their own.
    ::setenv("NETLOUPE_TRASH", "off", 1);

    const char* tmp = std::getenv("TMPDIR");
    const fs::path root = make_scratch(tmp != nullptr ? tmp : "/tmp");
    std::optional<fs::path> shm_root;
    struct stat root_st {}, shm_st {};
    if (::stat("/dev/shm", &shm_st) == 0 && ::stat(root.c_str(), &root_st) == 0 && shm_st.st_dev != root_st.st_dev)
        shm_root = make_scratch("/dev/shm");

    // The large packet, and what a save with its first message deleted makes of it.
    PacketBuilder large;
    const std::size_t messages = std::max<std::size_t>(2, static_cast<std::size_t>(size_mb) * 1024 * 1024 / 2340);
    for (std::size_t i = 0; i < messages; ++i) large.add(bench::bench_message(static_cast<int>(i)));
    const std::string old_packet(large.bytes().begin(), large.bytes().end());
    const std::string new_packet = packet_without_first(large);

    // The demo host tree: its configuration for file mode, its network for network mode.
    const fs::path pristine = root / "demo";
    const std::string build_demo = kBin + "/make_demo_tree --force " + pristine.string() + " >/dev/null";
    if (std::system(build_demo.c_str()) != 0) {
        std::fprintf(stderr, "cannot build the demo tree\n");
        return 2;
    }
    std::vector<Case> cases;
    const fs::path work = root / "work";
    fs::create_directories(work);
    cases.push_back({"save", [&] { empty_directory(work); write_file(work / kPacketName, old_packet); },
                     [&](std::int64_t kill, std::int64_t& ms) {
                         return run_save(pristine / "C", work / kPacketName, work, kill, ms);
                     },
                     [&] { return judge_save(work / kPacketName, work, old_packet, new_packet); },
                     [&] { return fs::exists(work / kCopyName); },
                     [&] { return next_save_clears(pristine / "C", work / kPacketName, work); }});
    // The scripted deletion of the same packet: netloupe --delete 1, no terminal.
    cases.push_back({"delete", [&] { empty_directory(work); write_file(work / kPacketName, old_packet); },
                     [&](std::int64_t kill, std::int64_t& ms) {
                         return run_scripted_delete(pristine / "C", kPacketName, work, kill, ms);
                     },
                     [&] { return judge_save(work / kPacketName, work, old_packet, new_packet); },
                     [&] { return fs::exists(work / kCopyName); },
                     [&] { return next_save_clears(pristine / "C", work / kPacketName, work); }});
    // The same two with the trash on: after each trial the trash, settled by
    // the next run, holds the first record exactly when the packet lost it.
    const fs::path trash = root / "trash" / "trash.db";
    fs::create_directories(trash.parent_path());
    const std::string first_record = old_packet.substr(0, old_packet.size() - new_packet.size());
    for (const bool scripted : {false, true}) {
        Case with = cases[scripted ? 1 : 0];
        with.name += "-trash";
        const auto prepare = with.prepare;
        with.prepare = [prepare, trash] {
            prepare();
            remove_trash(trash);
        };
        const auto run = with.run;
        with.run = [run, trash](std::int64_t kill, std::int64_t& ms) {
            ::setenv("NETLOUPE_TRASH", trash.c_str(), 1);
            const bool ran = run(kill, ms);
            ::setenv("NETLOUPE_TRASH", "off", 1);
            return ran;
        };
        with.judge = judged_with_trash(with.judge, trash, first_record);
        const auto next = with.next_save;
        with.next_save = [next, trash] {
            ::setenv("NETLOUPE_TRASH", trash.c_str(), 1);
            const std::string after = next();
            ::setenv("NETLOUPE_TRASH", "off", 1);
            return after;
        };
        cases.push_back(with);
    }
    if (shm_root) {
        const fs::path there = *shm_root / "queue";
        fs::create_directories(there);
        cases.push_back({"save-across",
                         [&, there] {
                             empty_directory(work);
                             empty_directory(there);
                             write_file(there / kPacketName, old_packet);
                         },
                         [&, there](std::int64_t kill, std::int64_t& ms) {
                             return run_save(pristine / "C", there / kPacketName, work, kill, ms);
                         },
                         [&, there] { return judge_save(there / kPacketName, work, old_packet, new_packet); },
                         [&] { return fs::exists(work / kCopyName); },
                         [&, there] { return next_save_clears(pristine / "C", there / kPacketName, work); }});
    }

    // PKZIP.EXE -u: the archive holds the old packet and another entry; the
    // new packet file is newer.
    const time_t entry_time = 820'000'000;
    const std::string old_archive = zip_bytes(root, {{kPacketName, old_packet}, {"OTHER.TXT", "other entry"}}, entry_time);
    cases.push_back({"pkzip",
                     [&] {
                         empty_directory(work);
                         write_file(work / "Z0000001.001", old_archive);
                         write_file(work / kPacketName, new_packet);
                         const utimbuf newer{entry_time + 1000, entry_time + 1000};
                         ::utime((work / kPacketName).c_str(), &newer);
                     },
                     [&](std::int64_t kill, std::int64_t& ms) {
                         const Clock::time_point start = Clock::now();
                         const pid_t child = ::fork();
                         if (child == 0) {
                             if (::chdir(work.c_str()) != 0) ::_exit(126);
                             ::execl((kBin + "/PKZIP.EXE").c_str(), "PKZIP.EXE", "-u", "Z0000001.001", kPacketName,
                                     static_cast<char*>(nullptr));
                             ::_exit(127);
                         }
                         if (child < 0) return false;
                         int status = 0;
                         if (kill >= 0) {
                             while (ms_since(start) < kill && ::waitpid(child, &status, WNOHANG) == 0) ::usleep(200);
                             ::kill(child, SIGKILL);
                         }
                         ::waitpid(child, &status, 0);
                         ms = ms_since(start);
                         return kill >= 0 || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
                     },
                     [&]() -> std::string {
                         std::set<std::string> names = names_in(work);
                         std::string copy_left;
                         for (const std::string& name : names)
                             if (is_private_copy_of(name, "Z0000001.001")) copy_left = name;
                         if (!copy_left.empty()) {
                             // Complete: the new archive, whole.
                             const auto copy = zip_entries(work / copy_left);
                             if (!copy || copy->size() != 2 || copy->at("OTHER.TXT") != "other entry" ||
                                 copy->at(kPacketName) != new_packet)
                                 return "a copy of the archive is left incomplete: " + copy_left;
                             names.erase(copy_left);
                         }
                         if (names != std::set<std::string>{"Z0000001.001", kPacketName})
                             return "files other than the archive and the packet are left";
                         if (!is_regular_file_itself(work / "Z0000001.001")) return "the archive is no regular file";
                         const auto entries = zip_entries(work / "Z0000001.001");
                         if (!entries) return "the archive cannot be read whole";
                         if (entries->size() != 2 || entries->at("OTHER.TXT") != "other entry")
                             return "the archive's other entry changed";
                         const std::string& packet = entries->at(kPacketName);
                         const std::string verdict =
                             packet == old_packet ? "old" : packet == new_packet ? "new" : "the packet entry is neither";
                         return copy_left.empty() ? verdict : verdict + kCopyLeft;
                     }, {}, {}});

    // Network mode on the demo tree: node 1001's zipped packet A0000001.001.
    const fs::path tree = root / "tree";
    const fs::path archive = tree / "C" / "VBBS" / "NET" / "CIRCUIT" / "Z0000001.001";
    const auto demo_entries = zip_entries(pristine / "C" / "VBBS" / "NET" / "CIRCUIT" / "Z0000001.001");
    if (!demo_entries || !demo_entries->count("A0000001.001")) {
        std::fprintf(stderr, "the demo archive is not as expected\n");
        return 2;
    }
    const std::string demo_old = demo_entries->at("A0000001.001");
    std::string demo_new;
    {
        // The zipped packet without its first record.
        const fs::path unpacked = root / "A0000001.001";
        write_file(unpacked, demo_old);
        const std::vector<std::int64_t> starts = record_starts(unpacked);
        fs::remove(unpacked);
        if (starts.size() < 2) {
            std::fprintf(stderr, "the demo's zipped packet has too few messages\n");
            return 2;
        }
        demo_new = demo_old.substr(static_cast<std::size_t>(starts[1]));
    }
    const auto circuit_names = names_in(pristine / "C" / "VBBS" / "NET" / "CIRCUIT");
    const auto judge_network = [&]() -> std::string {
             auto names = names_in(archive.parent_path());
             std::string copy_left;
             for (const std::string& name : names)
                 if (is_private_copy_of(name, archive.filename())) copy_left = name;
             if (!copy_left.empty()) {
                 // Complete: the new archive, whole.
                 const auto copy = zip_entries(archive.parent_path() / copy_left);
                 if (!copy || copy->size() != demo_entries->size() || !copy->count("A0000001.001") ||
                     copy->at("A0000001.001") != demo_new)
                     return "a copy of the archive is left incomplete: " + copy_left;
                 names.erase(copy_left);
             }
             if (names != circuit_names) {
                 std::string odd;
                 for (const std::string& name : names)
                     if (!circuit_names.count(name)) odd += " +" + name;
                 for (const std::string& name : circuit_names)
                     if (!names.count(name)) odd += " -" + name;
                 return "the archive's directory holds other files than before:" + odd;
             }
             if (!is_regular_file_itself(archive)) return "the archive is no regular file";
             const auto entries = zip_entries(archive);
             if (!entries) return "the archive cannot be read whole";
             for (const auto& [name, content] : *demo_entries)
                 if (name != "A0000001.001" && (!entries->count(name) || entries->at(name) != content))
                     return "the archive's entry " + name + " changed";
             if (entries->size() != demo_entries->size()) return "the archive has other entries";
             const std::string& packet = entries->at("A0000001.001");
             const std::string verdict = packet == demo_old ? "old" : packet == demo_new ? "new" : "";
             if (verdict.empty()) return "the packet entry is neither the old nor the new one";
             // In the current directory: the demo packet, and at most the
             // complete unpacked packet and a complete NETLOUPE.TMP.
             const fs::path cwd = tree / "C" / "WORK";
             for (const std::string& name : names_in(cwd)) {
                 if (name == "DEMO.PKT") continue;
                 const std::string content = read_file(cwd / name);
                 if (name == "A0000001.001" && (content == demo_old || content == demo_new)) continue;
                 if (name == kCopyName && content == demo_new) continue;
                 return "a file is left in the current directory: " + name;
             }
             return copy_left.empty() ? verdict : verdict + kCopyLeft;
         };
    cases.push_back(
        {"network",
         [&] {
             fs::remove_all(tree);
             fs::copy(pristine, tree, fs::copy_options::recursive);
         },
         [&](std::int64_t kill, std::int64_t& ms) {
             e2e::VtermTerminal t;
             if (!t.run({kBin + "/netloupe", "NETWORKID=1"}, host_environment(tree / "C"), (tree / "C" / "WORK").string()))
                 return false;
             if (!t.wait_for_text("Choose a node", kWaitMs)) return false;
             t.send("\r");
             if (!t.wait_for_text("Packets for 1001", kWaitMs)) return false;
             t.send("\x1b[B\r");
             if (!t.wait_for_text("(A0000001.001)", kWaitMs)) return false;
             if (!delete_and_answer_yes(t)) return false;
             const Clock::time_point start = Clock::now();
             if (kill >= 0) {
                 kill_after(t, kill);
                 return true;
             }
             // Back in the packet list once the archive is updated and the unpacked copy gone.
             const bool back = t.wait_until(
                 [&] {
                     const std::string screen = t.screen_text();
                     return screen.find("Packets for 1001") != std::string::npos &&
                            screen.find("Save changes") == std::string::npos &&
                            !fs::exists(tree / "C" / "WORK" / "A0000001.001");
                 },
                 kWaitMs);
             ms = ms_since(start);
             return back;
         },
         judge_network,
         [&] { return fs::exists(tree / "C" / "WORK" / kCopyName); },
         {}});
    // The scripted deletion of the same zipped packet: netloupe --delete 1
    // ARCHIVE:ENTRY unpacks it, saves it and puts it back with PKZIP.EXE.
    cases.push_back({"delete-zipped",
                     [&] {
                         fs::remove_all(tree);
                         fs::copy(pristine, tree, fs::copy_options::recursive);
                     },
                     [&](std::int64_t kill, std::int64_t& ms) {
                         return run_scripted_delete(tree / "C", "C:\\VBBS\\NET\\CIRCUIT\\Z0000001.001:A0000001.001",
                                                    tree / "C" / "WORK", kill, ms);
                     },
                     judge_network, [&] { return fs::exists(tree / "C" / "WORK" / kCopyName); }, {}});

    auto wanted_case = [&](const std::string& name) {
        return wanted.empty() || std::find(wanted.begin(), wanted.end(), name) != wanted.end();
    };
    int failures = 0;
    // "TMP left": NETLOUPE.TMP left by the kill; "after next": trials where
    // anything was left after the next save ("-" where the case has none).
    bool headed = false;
    for (const Case& c : cases) {
        if (!wanted_case(c.name)) continue;
        if (!headed)
            std::printf("%-12s %7s %7s %7s %9s %11s %9s %10s %s\n", "case", "trials", "old", "new", "failures",
                        "copies left", "TMP left", "after next", "(uninterrupted run)");
        headed = true;
        std::int64_t full_ms = 0;
        const Tally tally = run_case(c, trials, random, full_ms);
        const std::string after_next = c.next_save ? std::to_string(tally.left_after_next) : "-";
        std::printf("%-12s %7d %7d %7d %9d %11d %9d %10s (%lld ms)\n", c.name.c_str(), trials, tally.old_content,
                    tally.new_content, tally.failures, tally.copies_left, tally.tmp_left, after_next.c_str(),
                    static_cast<long long>(full_ms));
        std::fflush(stdout);
        failures += tally.failures;
    }
    if (wanted_case("race")) {
        const RaceTally race = run_race(root, pristine / "C", large, trials);
        std::printf("race: %d trials of two saves of one packet from two folders: first saved %d, second saved %d, "
                    "lost %d, failures %d\n",
                    trials, race.first_saved, race.second_saved, race.lost, race.failures);
        failures += race.failures + race.lost;
    }
    if (!shm_root && (wanted.empty() || std::find(wanted.begin(), wanted.end(), "save-across") != wanted.end()))
        std::printf("save-across: not tried, /dev/shm is not another file system here\n");
    std::printf("seed %u, packet of %zu bytes\n", seed, old_packet.size());

    fs::remove_all(root);
    if (shm_root) fs::remove_all(*shm_root);
    return failures == 0 ? 0 : 1;
}
