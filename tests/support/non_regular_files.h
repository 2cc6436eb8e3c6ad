// Files that are no regular files, put where a reader expects one: a FIFO
// (whose open or read would wait for a writer), a symbolic link to /dev/zero
// (which never ends), a directory. And a way to run a check that could block
// forever without letting it hang the test.
#pragma once

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

enum class SpecialFile { fifo, link_to_dev_zero, directory };

inline constexpr SpecialFile kSpecialFiles[] = {SpecialFile::fifo, SpecialFile::link_to_dev_zero,
                                                SpecialFile::directory};

inline const char* describe(SpecialFile kind) {
    switch (kind) {
        case SpecialFile::fifo: return "a FIFO";
        case SpecialFile::link_to_dev_zero: return "a symbolic link to /dev/zero";
        case SpecialFile::directory: return "a directory";
    }
    return "?";
}

// Puts a special file of `kind` at `path`, in place of whatever was there.
inline bool make_special_file(const std::string& path, SpecialFile kind) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
    switch (kind) {
        case SpecialFile::fifo: return ::mkfifo(path.c_str(), 0644) == 0;
        case SpecialFile::link_to_dev_zero: return ::symlink("/dev/zero", path.c_str()) == 0;
        case SpecialFile::directory: return std::filesystem::create_directory(path, ignored);
    }
    return false;
}

// How a check run by ends_within went.
enum class CheckOutcome { held, failed, hung };

// Runs `check` in a child process that is killed after `seconds`, so that a
// check that blocks (opening or reading a FIFO, reading /dev/zero) ends as
// `hung` instead of hanging the test. gtest assertions in the child are not
// seen: `check` says by its result whether what it checked held.
inline CheckOutcome ends_within(int seconds, const std::function<bool()>& check) {
    const pid_t child = ::fork();
    if (child < 0) return CheckOutcome::failed;
    if (child == 0) {
        ::alarm(static_cast<unsigned>(seconds));
        ::_exit(check() ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return CheckOutcome::failed;
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) return CheckOutcome::hung;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? CheckOutcome::held : CheckOutcome::failed;
}

inline std::ostream& operator<<(std::ostream& out, CheckOutcome outcome) {
    switch (outcome) {
        case CheckOutcome::held: return out << "held";
        case CheckOutcome::failed: return out << "failed";
        case CheckOutcome::hung: return out << "hung";
    }
    return out << "?";
}
