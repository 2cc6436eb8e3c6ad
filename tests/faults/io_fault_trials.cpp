// io_fault_trials: every file call of an operation made to fail in turn. Each
// operation is run once to count its calls (open, read, write,
// copy_file_range, fsync, rename, unlink, ftruncate, link, close and their
// stdio forms, as io_fault_shim sees them), then once for each call N and
// each failure that call can have: EIO and, where it can happen, ENOSPC, an
// interrupted call (EINTR) and a short read or write; and once more with
// every call from N on failing (a disk that died). After each run:
//   - the packet, the archive, the settings file or the extract's target is
//     byte for byte its old or its new content, the new one exactly when the
//     operation reported success;
//   - no file is left but what the program says it keeps (a complete
//     NETLOUPE.TMP when the replacement failed, the complete unpacked packet
//     when PKZIP could not update the archive), or a file whose own removal
//     was made to fail;
//   - a failure names the reason (the errno's text) and has the documented
//     status (255 in the program, non-zero for the archivers and nlconf);
//   - an interrupted or short call is retried: the operation succeeds.
//
//   io_fault_trials [--short] [--calls] [OPERATION...]
//
// --short tries EIO alone, once per call; --calls lists each operation's calls.
// The whole matrix takes a few seconds; ctest runs it. Prints a line
// per operation and "injected N failures: M handled"; exits 1 when M < N.
// The trials' process runs under LD_PRELOAD of the shim (it starts itself
// again so when needed); the programs run as children get it too.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/config.h"
#include "app/packet_session.h"
#include "packet/failure.h"
#include "platform/terminal/headless_console.h"
#include "screen/screen_writer.h"
#include "support/packet_builder.h"
#include "support/zip_read.h"
#include "viewer/extract.h"

extern "C" {
void netloupe_fault_arm(long at, const char* error, int persistent) __attribute__((weak));
long netloupe_fault_disarm() __attribute__((weak));
const char* netloupe_fault_injected() __attribute__((weak));
const char* netloupe_fault_trace() __attribute__((weak));
const char* netloupe_fault_failed_unlinks() __attribute__((weak));
void netloupe_fault_no_unnamed_files(int refused) __attribute__((weak));
}

namespace fs = std::filesystem;

namespace {

const std::string kBin = NETLOUPE_BIN_DIR;
const std::string kShim = IO_FAULT_SHIM;
constexpr char kPacket[] = "P0000012.345";
constexpr char kArchive[] = "Z0000012.345";
constexpr char kCopy[] = "NETLOUPE.TMP";

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string as_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

class ScratchDir {
public:
    explicit ScratchDir(const fs::path& base) {
        std::string pattern = (base / "netloupe-faults-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror(pattern.c_str());
            std::exit(2);
        }
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }
    void empty() const {
        for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    }

private:
    fs::path path_;
};

std::set<std::string> names_in(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// Whether the operation runs as on a file system without unnamed files.
bool g_named_files_only = false;

// One run of an operation with (or without) a failure.
struct Trial {
    long at = 0;               // 0: no failure, the counting run
    std::string error = "EIO";
    bool persistent = false;
    std::string describe() const {
        return "call " + std::to_string(at) + " " + error + (persistent ? " and every call after it" : "");
    }
    // The errno whose text a failure must name; 0 when the run must succeed.
    int reason() const {
        if (error == "EIO") return EIO;
        if (error == "ENOSPC") return ENOSPC;
        return 0;
    }
};

struct Run {
    long calls = 0;
    std::string injected;                 // what the shim made fail; empty: nothing
    std::vector<std::string> kinds;       // the kind of each call, from 1
    std::set<std::string> failed_unlinks; // files whose removal or cutting back was made to fail
    bool succeeded = false;
    std::string message;                  // the failure's text, or the program's stderr
    int status = 0;                       // the failure's status, or the program's exit status
};

void parse_trace(const std::string& trace, Run& run) {
    std::istringstream in(trace);
    std::string line;
    while (std::getline(in, line)) run.kinds.push_back(line.substr(0, line.find(' ')));
}

void parse_unlinks(const std::string& list, Run& run) {
    std::istringstream in(list);
    std::string line;
    while (std::getline(in, line))
        if (!line.empty()) run.failed_unlinks.insert(fs::path(line).filename());
}

// Arms the shim in this process for `work`.
template <class Work>
void armed(const Trial& trial, Run& run, Work&& work) {
    netloupe_fault_arm(trial.at, trial.error.c_str(), trial.persistent ? 1 : 0);
    work();
    run.calls = netloupe_fault_disarm();
    run.injected = netloupe_fault_injected();
    parse_trace(netloupe_fault_trace(), run);
    parse_unlinks(netloupe_fault_failed_unlinks(), run);
}

// What the shim in a program reported when it ended.
void read_report(const fs::path& report, Run& run) {
    std::istringstream in(read_file(report));
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("calls ", 0) == 0) run.calls = std::atol(line.c_str() + 6);
        else if (line.rfind("injected ", 0) == 0) run.injected = line.substr(9);
        else if (line.rfind("unlink-failed ", 0) == 0) run.failed_unlinks.insert(fs::path(line.substr(14)).filename());
        else run.kinds.push_back(line.substr(0, line.find(' ')));
    }
}

std::string fault_spec(const Trial& trial) {
    return std::to_string(trial.at) + " " + trial.error + (trial.persistent ? " persistent" : "");
}

// Runs a program in `cwd` with the failure armed in it from its start.
Run run_program(const std::vector<std::string>& argv, const fs::path& cwd, const Trial& trial, const fs::path& scratch) {
    const fs::path report = scratch / "fault-report";
    const fs::path err = scratch / "stderr";
    fs::remove(report);
    const std::string fault = fault_spec(trial);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(cwd.c_str()) != 0) ::_exit(126);
        const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int null = ::open("/dev/null", O_WRONLY);
        if (fd < 0 || null < 0) ::_exit(126);
        ::dup2(fd, 2);
        ::dup2(null, 1);
        ::setenv("NETLOUPE_FAULT", fault.c_str(), 1);
        ::setenv("NETLOUPE_FAULT_REPORT", report.c_str(), 1);
        if (g_named_files_only) ::setenv("NETLOUPE_FAULT_NO_TMPFILE", "1", 1);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    Run run;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.succeeded = run.status == 0;
    run.message = read_file(err);
    read_report(report, run);
    return run;
}

// The failures a call of `kind` can have, besides the disk dying at it.
std::vector<std::string> failures_for(const std::string& kind, bool short_form) {
    if (short_form) return {"EIO"};
    if (kind == "read") return {"EIO", "EINTR", "SHORT"};
    if (kind == "write" || kind == "copy_file_range") return {"EIO", "ENOSPC", "EINTR", "SHORT"};
    if (kind == "open" || kind == "fopen" || kind == "fread" || kind == "unlink" || kind == "ftruncate") return {"EIO"};
    return {"EIO", "ENOSPC"};
}

// An operation under trial: `prepare` gives it its old state, `run` does it,
// `judge` says what is wrong with what it left ("" when nothing).
struct Operation {
    std::string name;
    bool named_files_only = false;
    std::function<void()> prepare;
    std::function<Run(const Trial&)> run;
    std::function<std::string(const Run&, const Trial&)> judge;
};

// A message in one short line: runs of blanks and line ends made one blank.
std::string brief(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const char d = c == '\n' || c == '\r' ? ' ' : c;
        if (d == ' ' && (out.empty() || out.back() == ' ')) continue;
        out += d;
    }
    return out.size() > 300 ? out.substr(out.size() - 300) : out;
}

// What every judge checks about how the outcome was reported.
std::string judge_report(const Run& run, const Trial& trial, int failure_status) {
    if (trial.at == 0 || trial.reason() == 0) {
        if (!run.succeeded) return "failed where it should have gone on: " + brief(run.message);
        return "";
    }
    if (run.succeeded) return "";
    if (failure_status != 0 && run.status != failure_status)
        return "status " + std::to_string(run.status) + " instead of " + std::to_string(failure_status);
    if (failure_status == 0 && run.status == 0) return "a failure with status 0";
    const std::string reason = std::strerror(trial.reason());
    if (run.message.find(reason) == std::string::npos) return "the message does not say \"" + reason + "\": " + brief(run.message);
    return "";
}

// Files in `dir` other than `expected`, leaving out those whose removal was
// made to fail (nothing can remove them then).
std::string unexpected_files(const fs::path& dir, const std::set<std::string>& expected, const Run& run) {
    std::string odd;
    for (const std::string& name : names_in(dir))
        if (!expected.count(name) && !run.failed_unlinks.count(name)) odd += " " + (dir / name).string();
    return odd.empty() ? "" : "files left:" + odd;
}

// ---- the save ------------------------------------------------------------

struct SaveFixture {
    fs::path cwd;          // where NETLOUPE.TMP is made
    fs::path packet_dir;   // where the packet lies
    bool earlier_copy = false;   // an earlier NETLOUPE.TMP lies in the current directory
    std::string old_bytes, new_bytes;
    std::string earlier = "an earlier copy";
    int failure_status = 255;   // the status a failure has: the viewer's, or 1 for `netloupe --delete`
};

PacketBuilder three_records() {
    PacketBuilder packet;
    packet.add(TestMessage{.from_user = 3, .distribution = {10, 20, 30}, .text = "first\r\n"})
        .add(TestMessage{.title = "Second", .text = std::string(3000, 's')})
        .add(TestMessage{.subtype = 105, .title = "Third", .from_node = "7", .text = "third"});
    return packet;
}

void fresh_screen() {
    static std::unique_ptr<platform::HeadlessConsole> console;
    console = std::make_unique<platform::HeadlessConsole>(80, 25);
    platform::set_console(console.get());
    screen::writer = screen::ScreenWriter{};
    screen::screen_init();
    console->add_key('Y');
}

Run run_save(const SaveFixture& f, const Trial& trial) {
    fresh_screen();
    Run run;
    const fs::path packet = f.packet_dir / kPacket;
    const fs::path old_cwd = fs::current_path();
    fs::current_path(f.cwd);
    try {
        const auto failure = app::run_packet_session(packet.string(), std::nullopt, [&](packet::OpenPacket& open) {
            open.index[0].deleted = 1;
            open.changed = true;
            // Armed from here to the session's end: the save and what follows it.
            netloupe_fault_arm(trial.at, trial.error.c_str(), trial.persistent ? 1 : 0);
        });
        run.succeeded = !failure;
        if (failure) run.message = failure->message, run.status = failure->status;
    } catch (const packet::Failure& failure) {
        run.message = failure.message;
        run.status = failure.status;
    }
    run.calls = netloupe_fault_disarm();
    run.injected = netloupe_fault_injected();
    parse_trace(netloupe_fault_trace(), run);
    parse_unlinks(netloupe_fault_failed_unlinks(), run);
    fs::current_path(old_cwd);
    return run;
}

std::string judge_save(const SaveFixture& f, const Run& run, const Trial& trial) {
    if (std::string problem = judge_report(run, trial, f.failure_status); !problem.empty()) return problem;
    const fs::path packet = f.packet_dir / kPacket;
    if (fs::symlink_status(packet).type() != fs::file_type::regular) return "the packet is gone";
    const std::string now = read_file(packet);
    if (run.succeeded && now != f.new_bytes) return "reported saved, but the packet is not the new one";
    if (!run.succeeded && now != f.old_bytes) {
        if (now == f.new_bytes) return "the packet was saved, but a failure was reported: " + brief(run.message);
        return "the packet is neither old nor new (" + std::to_string(now.size()) + " bytes)";
    }
    std::set<std::string> expected{kPacket};
    const bool kept = run.message.find("changes kept in NETLOUPE.TMP") != std::string::npos ||
                      run.message.find("Can't delete") != std::string::npos;
    const fs::path copy = f.cwd / kCopy;
    if (fs::exists(copy)) {
        const std::string bytes = read_file(copy);
        if (kept && bytes != f.new_bytes) return "NETLOUPE.TMP is said to keep the changes but is not complete";
        if (!kept && !(f.earlier_copy && bytes == f.earlier) && !run.failed_unlinks.count(kCopy))
            return "NETLOUPE.TMP is left (" + std::to_string(bytes.size()) + " bytes) without a word";
        expected.insert(kCopy);
    } else if (kept) {
        return "the message says NETLOUPE.TMP keeps the changes, but there is none";
    }
    if (std::string odd = unexpected_files(f.cwd, expected, run); !odd.empty()) return odd;
    if (f.packet_dir != f.cwd)
        if (std::string odd = unexpected_files(f.packet_dir, {kPacket}, run); !odd.empty()) return odd;
    return "";
}

Operation save_operation(const std::string& name, std::shared_ptr<SaveFixture> f) {
    return {name, false,
            [f] {
                for (const fs::path& dir : {f->cwd, f->packet_dir})
                    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
                write_file(f->packet_dir / kPacket, f->old_bytes);
                if (f->earlier_copy) write_file(f->cwd / kCopy, f->earlier);
            },
            [f](const Trial& trial) { return run_save(*f, trial); },
            [f](const Run& run, const Trial& trial) { return judge_save(*f, run, trial); }};
}

// The scripted deletion of the same packet: `netloupe --delete 1 PACKET`,
// the program run with the failure armed from its start.
Operation delete_operation(const std::string& name, std::shared_ptr<SaveFixture> f, const fs::path& scratch) {
    f->failure_status = 1;
    Operation op = save_operation(name, f);
    op.run = [f, scratch](const Trial& trial) {
        return run_program({kBin + "/netloupe", "--delete", "1", (f->packet_dir / kPacket).string()}, f->cwd, trial,
                           scratch);
    };
    // Standard output that cannot take the lines after the save is a failure
    // of the report alone (status 1, and the line says so); the packet is saved.
    op.judge = [f](const Run& run, const Trial& trial) -> std::string {
        if (run.message.find("can't write the report") != std::string::npos) {
            if (run.status != 1) return "status " + std::to_string(run.status) + " for a report not written";
            if (run.message.find("the deletions were saved all the same") == std::string::npos)
                return "the line does not say that the packet was saved: " + brief(run.message);
            Run saved = run;
            saved.succeeded = true;
            saved.status = 0;
            return judge_save(*f, saved, Trial{});
        }
        return judge_save(*f, run, trial);
    };
    return op;
}

// ---- the extract ---------------------------------------------------------

// A console that keeps what the screen showed at each key read.
class WatchingConsole : public platform::HeadlessConsole {
public:
    platform::InputEvent read_event() override {
        seen += text() + "\n";
        return HeadlessConsole::read_event();
    }
    std::string seen;
};

struct ExtractFixture {
    fs::path dir;
    std::optional<std::string> before;   // the file's content before, if it exists
    int answer = 0;                      // 'a' or 'o' for an existing file
    std::string extract;                 // what the extract writes
    std::string after() const {
        if (answer == 'a') return *before + extract;
        return extract;
    }
};

struct ExtractMessage {
    packet::MessageHeader header;
    packet::AddressBlock address;
    std::vector<std::uint8_t> text;
};

ExtractMessage extract_message() {
    ExtractMessage m;
    std::string("Weekly report").copy(m.address.title, 64);
    std::string("SYSOP").copy(m.address.from_name, 40);
    std::string("1234").copy(m.address.from_node, 80);
    m.header.from_user = 1;
    m.header.from_net = 1;
    const std::string text(5000, 't');
    m.text.assign(text.begin(), text.end());
    return m;
}

const packet::NetworkTable& networks() {
    static const packet::NetworkTable table{{"DIRECTmail", "VBBSNET"}};
    return table;
}

Run run_extract(const ExtractFixture& f, const Trial& trial) {
    auto console = std::make_unique<WatchingConsole>();
    platform::set_console(console.get());
    screen::writer = screen::ScreenWriter{};
    screen::screen_init();
    console->add_text("out.txt");
    console->add_key(13);
    if (f.answer != 0) console->add_key(f.answer);
    for (int i = 0; i < 4; ++i) console->add_key('k');
    const ExtractMessage m = extract_message();
    const fs::path old_cwd = fs::current_path();
    fs::current_path(f.dir);
    Run run;
    viewer::ExtractOutcome outcome;
    armed(trial, run, [&] { outcome = viewer::extract_message(m.header, m.address, m.text, networks()); });
    fs::current_path(old_cwd);
    run.succeeded = outcome.written;
    // The box's text, then the reason the viewer puts on its status line.
    run.message = console->seen + "\n" + outcome.failure;
    run.status = run.succeeded ? 0 : 1;
    platform::set_console(nullptr);
    return run;
}

std::string judge_extract(const ExtractFixture& f, const Run& run, const Trial& trial) {
    if (std::string problem = judge_report(run, trial, 1); !problem.empty()) return problem;
    const fs::path target = f.dir / "OUT.TXT";
    const bool exists = fs::exists(target);
    const std::string now = exists ? read_file(target) : "";
    // A file whose removal or cutting back was made to fail keeps what was
    // written into it.
    const bool cleanup_refused = run.failed_unlinks.count("OUT.TXT") != 0;
    if (run.succeeded) {
        if (now != f.after()) return "reported written, but the file is not the new content";
    } else if (f.before) {
        if (!exists || (now != *f.before && !(cleanup_refused && now == f.after())))
            return "the file is not as it was (" + std::to_string(now.size()) + " bytes)";
    } else if (exists && !cleanup_refused) {
        return "a file is left after a failure (" + std::to_string(now.size()) + " bytes)";
    }
    return unexpected_files(f.dir, {"OUT.TXT"}, run);
}

Operation extract_operation(const std::string& name, std::shared_ptr<ExtractFixture> f) {
    f->extract = viewer::extract_file_bytes(extract_message().header, extract_message().address,
                                            extract_message().text, networks());
    return {name, false,
            [f] {
                for (const auto& entry : fs::directory_iterator(f->dir)) fs::remove_all(entry.path());
                if (f->before) write_file(f->dir / "OUT.TXT", *f->before);
            },
            [f](const Trial& trial) { return run_extract(*f, trial); },
            [f](const Run& run, const Trial& trial) { return judge_extract(*f, run, trial); }};
}

// ---- the archivers and nlconf ------------------------------------------

std::string zip_archive(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries) {
    const std::optional<std::string> bytes = zip_archive_bytes(scratch, entries, 820'000'000);
    if (!bytes) {
        std::fprintf(stderr, "io_fault_trials: cannot build an archive\n");
        std::exit(2);
    }
    return *bytes;
}


// ---- a zipped packet's session: saved, then put back with PKZIP -----------

struct ZippedFixture {
    fs::path cwd;          // where the packet was unpacked
    fs::path archive;      // the node's archive
    bool in_pkzip = false; // the failure in PKZIP, not in the session itself
    std::string archive_bytes, old_bytes, new_bytes;
};

Run run_zipped_session(const ZippedFixture& f, const Trial& trial) {
    fresh_screen();
    Run run;
    const fs::path report = f.cwd.parent_path() / "zipped-report";
    fs::remove(report);
    int saved_stderr = -1;
    if (f.in_pkzip) {
        ::setenv("NETLOUPE_FAULT", fault_spec(trial).c_str(), 1);
        ::setenv("NETLOUPE_FAULT_REPORT", report.c_str(), 1);
        // PKZIP's line on failure would only clutter the trials' output.
        saved_stderr = ::dup(2);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        ::dup2(null, 2);
        ::close(null);
    }
    const fs::path old_cwd = fs::current_path();
    fs::current_path(f.cwd);
    try {
        const auto failure = app::run_packet_session(kPacket, packet::ZipOrigin{f.archive.string()},
                                                     [&](packet::OpenPacket& open) {
                                                         open.index[0].deleted = 1;
                                                         open.changed = true;
                                                         if (!f.in_pkzip)
                                                             netloupe_fault_arm(trial.at, trial.error.c_str(),
                                                                                trial.persistent ? 1 : 0);
                                                     });
        run.succeeded = !failure;
        if (failure) run.message = failure->message, run.status = failure->status;
    } catch (const packet::Failure& failure) {
        run.message = failure.message;
        run.status = failure.status;
    }
    fs::current_path(old_cwd);
    if (f.in_pkzip) {
        ::dup2(saved_stderr, 2);
        ::close(saved_stderr);
        ::unsetenv("NETLOUPE_FAULT");
        ::unsetenv("NETLOUPE_FAULT_REPORT");
        read_report(report, run);
        fs::remove(report);
    } else {
        run.calls = netloupe_fault_disarm();
        run.injected = netloupe_fault_injected();
        parse_trace(netloupe_fault_trace(), run);
        parse_unlinks(netloupe_fault_failed_unlinks(), run);
    }
    return run;
}

std::string judge_zipped_session(const ZippedFixture& f, const Run& run, const Trial& trial) {
    // PKZIP's failure ends the session with the program's fatal status, its
    // own reason on PKZIP's standard error (not caught here).
    if (!f.in_pkzip || run.succeeded)
        if (std::string problem = judge_report(run, trial, 255); !problem.empty()) return problem;
    if (!run.succeeded && run.status != 255) return "status " + std::to_string(run.status) + " instead of 255";
    const auto entries = zip_entries(f.archive);
    if (!entries) return "the archive cannot be read whole";
    if (entries->size() != 2 || entries->count("OTHER.TXT") == 0 || entries->at("OTHER.TXT") != "other entry")
        return "the archive's other entry changed";
    const std::string& entry = entries->at(kPacket);
    const fs::path unpacked = f.cwd / kPacket;
    const bool there = fs::exists(unpacked);
    if (run.succeeded) {
        if (entry != f.new_bytes) return "reported done, but the archive does not hold the saved packet";
        if (there && !run.failed_unlinks.count(kPacket)) return "the unpacked copy is left";
    } else {
        if (entry != f.old_bytes && entry != f.new_bytes) return "the archive's packet is neither old nor new";
        const bool kept_unpacked = run.message.find("changes kept in " + std::string(kPacket)) != std::string::npos;
        if (kept_unpacked) {
            if (entry != f.old_bytes) return "the archive was updated, but a failure was reported";
            if (!there || read_file(unpacked) != f.new_bytes)
                return "the unpacked copy is said to keep the changes but is not complete";
        } else if (there) {
            // The save itself failed: the unpacked copy is as it was, or saved.
            const std::string bytes = read_file(unpacked);
            if (bytes != f.old_bytes && bytes != f.new_bytes) return "the unpacked copy is neither old nor new";
        }
        if (f.in_pkzip && !kept_unpacked) return "PKZIP failed, but the message does not say the changes are kept";
    }
    std::set<std::string> expected{kPacket};
    const bool kept_copy = run.message.find("changes kept in NETLOUPE.TMP") != std::string::npos;
    if (fs::exists(f.cwd / kCopy)) {
        if (!kept_copy && !run.failed_unlinks.count(kCopy)) return "NETLOUPE.TMP is left without a word";
        if (kept_copy && read_file(f.cwd / kCopy) != f.new_bytes) return "NETLOUPE.TMP is not complete";
        expected.insert(kCopy);
    }
    if (std::string odd = unexpected_files(f.cwd, expected, run); !odd.empty()) return odd;
    return unexpected_files(f.archive.parent_path(), {f.archive.filename()}, run);
}

Operation zipped_operation(const std::string& name, std::shared_ptr<ZippedFixture> f) {
    return {name, false,
            [f] {
                for (const fs::path& dir : {f->cwd, f->archive.parent_path()})
                    for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
                write_file(f->archive, f->archive_bytes);
                write_file(f->cwd / kPacket, f->old_bytes);
            },
            [f](const Trial& trial) { return run_zipped_session(*f, trial); },
            [f](const Run& run, const Trial& trial) { return judge_zipped_session(*f, run, trial); }};
}

}  // namespace

int main(int argc, char** argv) {
    // The matrix is the save's own calls: the trash's file work is tried by
    // the trash's own tests.
    ::setenv("NETLOUPE_TRASH", "off", 1);
    // The shim must be loaded before the C library's calls are bound.
    const char* preload = std::getenv("LD_PRELOAD");
    if (netloupe_fault_arm == nullptr) {
        if (preload != nullptr && std::strstr(preload, kShim.c_str()) != nullptr) {
            std::fprintf(stderr, "io_fault_trials: the shim %s did not load\n", kShim.c_str());
            return 2;
        }
        ::setenv("LD_PRELOAD", kShim.c_str(), 1);
        // Under AddressSanitizer its runtime need not come first.
        const char* asan = std::getenv("ASAN_OPTIONS");
        ::setenv("ASAN_OPTIONS", (std::string(asan ? asan : "") + ":verify_asan_link_order=0").c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("io_fault_trials: exec");
        return 2;
    }

    bool short_form = false;
    bool show_calls = false;   // --calls: the calls of each undisturbed run, by kind
    std::set<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--short") short_form = true;
        else if (arg == "--calls") show_calls = true;
        else if (arg.rfind("--", 0) == 0) {
            std::fprintf(stderr, "usage: io_fault_trials [--short] [OPERATION...]\n");
            return 2;
        } else wanted.insert(arg);
    }

    const char* tmp = std::getenv("TMPDIR");
    const ScratchDir root(tmp != nullptr ? tmp : "/tmp");
    std::optional<ScratchDir> shm;
    struct stat root_st {}, shm_st {};
    if (::stat("/dev/shm", &shm_st) == 0 && ::stat(root.path().c_str(), &root_st) == 0 &&
        shm_st.st_dev != root_st.st_dev)
        shm.emplace("/dev/shm");

    std::vector<Operation> operations;

    // The save: the packet beside NETLOUPE.TMP, in another directory of the
    // same file system, on another file system, and with an earlier copy there.
    const PacketBuilder packet = three_records();
    const std::string old_packet = as_string(packet.bytes());
    const std::string new_packet = as_string(packet.record_bytes(1)) + as_string(packet.record_bytes(2));
    auto save_fixture = [&](const fs::path& cwd, const fs::path& packet_dir, bool earlier) {
        fs::create_directories(cwd);
        fs::create_directories(packet_dir);
        auto f = std::make_shared<SaveFixture>();
        f->cwd = cwd;
        f->packet_dir = packet_dir;
        f->earlier_copy = earlier;
        f->old_bytes = old_packet;
        f->new_bytes = new_packet;
        return f;
    };
    operations.push_back(save_operation("save", save_fixture(root.path() / "save", root.path() / "save", false)));
    operations.push_back(
        save_operation("save-elsewhere", save_fixture(root.path() / "work", root.path() / "queue", false)));
    operations.push_back(
        save_operation("save-over-copy", save_fixture(root.path() / "again", root.path() / "again", true)));
    if (shm) {
        operations.push_back(
            save_operation("save-across", save_fixture(root.path() / "across", shm->path() / "queue", false)));
        operations.push_back(
            save_operation("save-across-back", save_fixture(shm->path() / "work", root.path() / "disk", false)));
    }

    // The scripted deletion, beside NETLOUPE.TMP and from another directory.
    operations.push_back(delete_operation("delete", save_fixture(root.path() / "delete", root.path() / "delete", false),
                                          root.path()));
    operations.push_back(delete_operation(
        "delete-elsewhere", save_fixture(root.path() / "delete-work", root.path() / "delete-queue", false), root.path()));

    // The extract: a new file, appended to, overwritten.
    for (const auto& [name, before, answer] : std::vector<std::tuple<std::string, std::optional<std::string>, int>>{
             {"extract-new", std::nullopt, 0},
             {"extract-append", std::string("kept\r\n"), 'a'},
             {"extract-overwrite", std::string("kept\r\n"), 'o'}}) {
        auto f = std::make_shared<ExtractFixture>();
        f->dir = root.path() / name;
        fs::create_directories(f->dir);
        f->before = before;
        f->answer = answer;
        operations.push_back(extract_operation(name, f));
    }

    // PKUNZIP.EXE: the packet unpacked into the current directory.
    const std::string archive_old = zip_archive(root.path(), {{kPacket, old_packet}, {"OTHER.TXT", "other entry"}});
    {
        const fs::path dir = root.path() / "unzip";
        fs::create_directories(dir);
        operations.push_back({"pkunzip", false,
                              [dir, archive_old] {
                                  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
                                  write_file(dir / kArchive, archive_old);
                              },
                              [dir, root = root.path()](const Trial& trial) {
                                  return run_program({kBin + "/PKUNZIP.EXE", kArchive, kPacket}, dir, trial, root);
                              },
                              [dir, archive_old, old_packet](const Run& run, const Trial& trial) -> std::string {
                                  if (std::string p = judge_report(run, trial, 0); !p.empty()) return p;
                                  if (read_file(dir / kArchive) != archive_old) return "the archive changed";
                                  const bool there = fs::exists(dir / kPacket);
                                  if (run.succeeded && (!there || read_file(dir / kPacket) != old_packet))
                                      return "reported unpacked, but the packet is not whole";
                                  if (!run.succeeded && there) return "a packet is left after a failure";
                                  return unexpected_files(dir, {kArchive, kPacket}, run);
                              }});
    }

    // PKZIP.EXE -u: the saved packet put back into the archive. The archive's
    // new bytes are what an undisturbed run makes.
    {
        const fs::path dir = root.path() / "zip";
        fs::create_directories(dir);
        auto archive_new = std::make_shared<std::string>();
        auto prepare = [dir, archive_old, new_packet] {
            for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
            write_file(dir / kArchive, archive_old);
            write_file(dir / kPacket, new_packet);
            const struct timespec newer[2] = {{820'001'000, 0}, {820'001'000, 0}};
            ::utimensat(AT_FDCWD, (dir / kPacket).c_str(), newer, 0);
        };
        operations.push_back(
            {"pkzip", false, prepare,
             [dir, root = root.path(), archive_new](const Trial& trial) {
                 Run run = run_program({kBin + "/PKZIP.EXE", "-u", kArchive, kPacket}, dir, trial, root);
                 if (trial.at == 0 && run.succeeded) *archive_new = read_file(dir / kArchive);
                 return run;
             },
             [dir, archive_old, archive_new, new_packet](const Run& run, const Trial& trial) -> std::string {
                 if (std::string p = judge_report(run, trial, 0); !p.empty()) return p;
                 const std::string now = read_file(dir / kArchive);
                 if (run.succeeded && now != *archive_new) return "reported updated, but the archive is not the new one";
                 if (!run.succeeded && now != archive_old) {
                     if (now == *archive_new) return "the archive was updated, but a failure was reported";
                     return "the archive is neither old nor new";
                 }
                 if (read_file(dir / kPacket) != new_packet) return "the packet file changed";
                 return unexpected_files(dir, {kArchive, kPacket}, run);
             }});
    }

    // nlconf writing NETLOUPE.CFG: a new file, and one with values to keep.
    for (const bool existing : {false, true}) {
        const std::string name = existing ? "nlconf-update" : "nlconf-new";
        const fs::path dir = root.path() / name;
        fs::create_directories(dir);
        host::ProgramSettings old_settings{};
        old_settings.buffer_lines = 250;
        old_settings.swap_types = 5;
        std::strcpy(old_settings.swap_dir, "C:\\SWAP");
        for (std::size_t i = 0; i < sizeof old_settings.reserved; ++i)
            old_settings.reserved[i] = static_cast<std::uint8_t>(i);
        std::uint8_t bytes[host::kSettingsSize];
        host::encode_settings(old_settings, bytes);
        const std::string old_file(reinterpret_cast<char*>(bytes), sizeof bytes);
        host::ProgramSettings new_settings = existing ? old_settings : host::ProgramSettings{};
        new_settings.buffer_lines = 123;
        host::encode_settings(new_settings, bytes);
        const std::string new_file(reinterpret_cast<char*>(bytes), sizeof bytes);
        operations.push_back(
            {name, false,
             [dir, existing, old_file] {
                 for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
                 if (existing) write_file(dir / "NETLOUPE.CFG", old_file);
             },
             [dir, root = root.path()](const Trial& trial) {
                 return run_program({kBin + "/nlconf", "--dir", dir.string(), "--buffer-lines", "123"}, dir, trial,
                                    root);
             },
             [dir, existing, old_file, new_file](const Run& run, const Trial& trial) -> std::string {
                 if (std::string p = judge_report(run, trial, 0); !p.empty()) return p;
                 const bool there = fs::exists(dir / "NETLOUPE.CFG");
                 const std::string now = there ? read_file(dir / "NETLOUPE.CFG") : "";
                 if (run.succeeded && now != new_file) return "reported written, but the file is not the new one";
                 if (!run.succeeded && existing && now != old_file) {
                     if (now == new_file) return "the file was written, but a failure was reported";
                     return "the file is neither old nor new";
                 }
                 if (!run.succeeded && !existing && there) return "a file is left after a failure";
                 return unexpected_files(dir, {"NETLOUPE.CFG"}, run);
             }});
    }

    // A zipped packet's session: the failure in the save and the archive's
    // update as the session does them, or in PKZIP.
    ::setenv("PATH", (kBin + ":/usr/bin:/bin").c_str(), 1);
    for (const bool in_pkzip : {false, true}) {
        const std::string name = in_pkzip ? "session-pkzip" : "session-zipped";
        auto f = std::make_shared<ZippedFixture>();
        f->cwd = root.path() / name / "work";
        f->archive = root.path() / name / "net" / kArchive;
        fs::create_directories(f->cwd);
        fs::create_directories(f->archive.parent_path());
        f->in_pkzip = in_pkzip;
        f->archive_bytes = archive_old;
        f->old_bytes = old_packet;
        f->new_bytes = new_packet;
        operations.push_back(zipped_operation(name, f));
    }

    // The same where the file system keeps no unnamed files: the new file has
    // a private name beside its target until its rename.
    for (const char* name : {"save", "save-across", "pkunzip", "pkzip", "delete"}) {
        const auto same = std::find_if(operations.begin(), operations.end(),
                                       [&](const Operation& op) { return op.name == name; });
        if (same == operations.end()) continue;
        Operation named = *same;
        named.name += "-named";
        named.named_files_only = true;
        operations.push_back(named);
    }

    long injected_total = 0, handled_total = 0;
    for (const Operation& op : operations) {
        if (!wanted.empty() && !wanted.count(op.name)) continue;
        g_named_files_only = op.named_files_only;
        netloupe_fault_no_unnamed_files(op.named_files_only ? 1 : 0);
        op.prepare();
        const Trial counting;
        const Run clean = op.run(counting);
        if (std::string problem = op.judge(clean, counting); !problem.empty()) {
            std::printf("%s: the undisturbed run went wrong: %s\n", op.name.c_str(), problem.c_str());
            ++injected_total;
            continue;
        }
        if (show_calls)
            for (std::size_t i = 0; i < clean.kinds.size(); ++i)
                std::printf("%s: call %zu %s\n", op.name.c_str(), i + 1, clean.kinds[i].c_str());
        long injected = 0, handled = 0;
        for (long at = 1; at <= clean.calls; ++at) {
            const std::string kind = at <= static_cast<long>(clean.kinds.size()) ? clean.kinds[at - 1] : "";
            std::vector<Trial> trials;
            for (const std::string& error : failures_for(kind, short_form)) trials.push_back({at, error, false});
            if (!short_form) trials.push_back({at, "EIO", true});
            for (const Trial& trial : trials) {
                op.prepare();
                const Run run = op.run(trial);
                if (run.injected.empty()) continue;   // the call could not have that failure
                ++injected;
                const std::string problem = op.judge(run, trial);
                if (problem.empty()) {
                    ++handled;
                } else {
                    std::printf("%s: %s (%s): %s\n", op.name.c_str(), trial.describe().c_str(), run.injected.c_str(),
                                problem.c_str());
                }
            }
        }
        std::printf("%-18s %4ld calls, %5ld failures injected, %5ld handled\n", op.name.c_str(), clean.calls, injected,
                    handled);
        std::fflush(stdout);
        injected_total += injected;
        handled_total += handled;
    }
    if (!shm) std::printf("save-across: not tried, /dev/shm is not another file system here\n");
    std::printf("injected %ld failures: %ld handled\n", injected_total, handled_total);
    return handled_total == injected_total ? 0 : 1;
}
