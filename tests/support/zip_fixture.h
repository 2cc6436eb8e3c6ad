// Zip archives built and read back with libzip, and the archiver programs run
// from the build's bin directory with their output caught.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "support/temp_dir.h"

// Builds zip files from literal entries and turns a zip back into plain values, so a test can
// compare an archive before and after a program has worked on it. make_zip and set_mtime use
// gtest's fatal assertions, which end only the helper: the calling test goes on unless it checks
// for them. The reading helpers show trouble in what they return: an empty list, a marker text or
// -1. run_tool hands this process's environment to the child, so variables a test sets or removes
// before the call reach the program.
extern char** environ;

struct NewZipEntry {
    std::string name;
    std::string content;
    std::int64_t mtime;
    bool compress = true;
};

// What an archive holds for one entry, including its compressed bytes, so
// that an entry left alone can be checked byte for byte.
struct ZipEntryState {
    std::string name;
    std::string content;
    std::string raw;           // the data as stored (compressed)
    std::int64_t mtime = 0;
    std::uint32_t crc = 0;
    std::uint16_t method = 0;
    // Compares raw along with content, so an entry packed again to the same text still differs
    // when its stored bytes do.
    bool operator==(const ZipEntryState&) const = default;
};

inline void make_zip(const std::string& path, const std::vector<NewZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const NewZipEntry& e : entries) {
        // The final 0 leaves the buffer with the caller. libzip reads it when zip_close writes the
        // archive, so entries has to stay alive until then.
        zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_RAW);
        ASSERT_GE(index, 0) << e.name;
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), static_cast<time_t>(e.mtime), 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 e.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(archive), 0);
}

inline std::string read_entry(zip_t* archive, zip_uint64_t index, zip_flags_t flags) {
    std::string out;
    zip_file_t* file = zip_fopen_index(archive, index, flags);
    // A marker instead of an empty string, so that an entry that can't be opened doesn't look like
    // an empty one.
    if (file == nullptr) return "(unreadable)";
    char buffer[4096];
    zip_int64_t got;
    while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(got));
    zip_fclose(file);
    return out;
}

// Every entry in the archive's order. The archive library's consistency
// checks refuse two entries of exactly one name; `checked` false leaves them
// out for such archives.
inline std::vector<ZipEntryState> zip_contents(const std::string& path, bool checked = true) {
    std::vector<ZipEntryState> entries;
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | (checked ? ZIP_CHECKCONS : 0), &error);
    if (archive == nullptr) return entries;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &st);
        ZipEntryState e;
        e.name = st.name;
        e.mtime = st.mtime;
        e.crc = st.crc;
        e.method = st.comp_method;
        e.content = read_entry(archive, static_cast<zip_uint64_t>(i), 0);
        e.raw = read_entry(archive, static_cast<zip_uint64_t>(i), ZIP_FL_COMPRESSED);
        entries.push_back(e);
    }
    zip_discard(archive);
    return entries;
}

inline void set_mtime(const std::string& path, std::int64_t seconds) {
    struct timespec times[2] = {};
    times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

inline std::int64_t mtime_of(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_mtime);
}

// An archive whose one entry gives its size as `declared` bytes while its
// data inflates to `actual`: both size fields patched, the CRC left true.
inline void write_size_lie(const std::string& archive, std::size_t actual, std::uint32_t declared,
                           const std::string& name = "P0000012.345") {
    make_zip(archive, {{name, std::string(actual, '\0'), 1700000000}});
    Bytes bytes = read_bytes(archive);
    auto put_u32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put_u32(22, declared);   // the local header at the start
    const std::string central = "PK\1\2";
    const auto record = std::search(bytes.begin(), bytes.end(), central.begin(), central.end());
    ASSERT_NE(record, bytes.end());
    put_u32(static_cast<std::size_t>(record - bytes.begin()) + 24, declared);
    write_bytes(archive, bytes);
}

struct ToolRun {
    int status = -1;
    std::string output;   // stdout and stderr together
};

constexpr int kToolDeadlineSeconds = 10;

// Runs `tool` from the build's bin directory in the current directory.
inline ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args) {
    TempDir scratch;
    const std::string output_file = scratch.file("output");
    const std::string program = std::string(NETLOUPE_BIN_DIR) + "/" + tool;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        // A tool that hangs (on a FIFO, say) is killed after a while and the
        // run fails, rather than keeping the whole suite waiting.
        int status = 0;
        const std::time_t deadline = std::time(nullptr) + kToolDeadlineSeconds;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::time(nullptr) > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(2000);
        }
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.output = read_text(output_file);
    return run;
}

// A failure report: exactly one line, starting with the program's name.
inline bool is_one_line_report(const ToolRun& run, const std::string& program) {
    // rfind at position 0 tests the prefix only. A first line break at the last position rules out
    // a second line and a missing line end. Empty output already fails the prefix test.
    return run.output.rfind(program + ": ", 0) == 0 && run.output.find('\n') == run.output.size() - 1;
}

inline std::vector<std::string> directory_listing(const std::filesystem::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename());
    // directory_iterator promises no order; sorted names can be compared with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}
