// The program as a sysop gets it: installed with `cmake --install` into a
// scratch DESTDIR, and commands run with their output caught.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

extern char** environ;

namespace installed {

struct CommandRun {
    int status = -1;   // the exit status, -1 when it did not end normally
    std::string out;
    std::string err;
};

// This process's environment with `changes` ("NAME=value") put over it.
inline std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) env.push_back(*e);
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('=') + 1);
        env.erase(std::remove_if(env.begin(), env.end(), [&](const std::string& v) { return v.rfind(name, 0) == 0; }),
                  env.end());
        env.push_back(change);
    }
    return env;
}

// Runs argv[0] (a path) with standard input from /dev/null, in `cwd` when
// given.
inline CommandRun run(const std::vector<std::string>& argv, const std::vector<std::string>& env = environment_with({}),
                      const std::string& cwd = "") {
    TempDir scratch;
    const std::string out_file = scratch.file("out"), err_file = scratch.file("err");
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    CommandRun result;
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data()) == 0) {
        int status = 0;
        pid_t ended;
        while ((ended = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        if (ended == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    } else {
        result.err = "cannot start " + argv[0];
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out += read_text(out_file);
    result.err += read_text(err_file);
    return result;
}

// What the install puts under its prefix, in sorted order: the programs in
// bin, the archivers in the private folder the program looks in, the
// manual pages (compressed), the copyright file, the changelog and the bash
// completion.
inline std::vector<std::string> expected_files() {
    const std::string bin = NETLOUPE_INSTALL_BINDIR, helpers = NETLOUPE_INSTALL_LIBEXECDIR "/netloupe",
                      man = NETLOUPE_INSTALL_MANDIR "/man1", doc = NETLOUPE_INSTALL_DOCDIR,
                      completions = NETLOUPE_INSTALL_DATADIR "/bash-completion/completions";
    std::vector<std::string> files = {bin + "/netloupe",          bin + "/nlconf",          helpers + "/PKUNZIP.EXE",
                                      helpers + "/PKZIP.EXE",     man + "/netloupe.1.gz",   man + "/nlconf.1.gz",
                                      doc + "/copyright",         doc + "/changelog.gz",    completions + "/netloupe"};
    std::sort(files.begin(), files.end());
    return files;
}

// Every file below `root`, as sorted paths relative to it.
inline std::vector<std::string> files_below(const std::filesystem::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.push_back(entry.path().lexically_relative(root).string());
    std::sort(files.begin(), files.end());
    return files;
}

// The build installed with prefix /usr under a scratch DESTDIR.
class InstalledTree {
public:
    InstalledTree() {
        const CommandRun install = run({CMAKE_COMMAND_PATH, "--install", NETLOUPE_BUILD_DIR, "--prefix", "/usr"},
                                       environment_with({"DESTDIR=" + dest_.path().string()}));
        EXPECT_EQ(install.status, 0) << install.out << install.err;
    }
    const std::filesystem::path& destdir() const { return dest_.path(); }
    std::filesystem::path prefix() const { return dest_.path() / "usr"; }
    std::string program(const std::string& name) const {
        return (prefix() / NETLOUPE_INSTALL_BINDIR / name).string();
    }
    std::filesystem::path helpers() const { return prefix() / NETLOUPE_INSTALL_LIBEXECDIR / "netloupe"; }

private:
    TempDir dest_;
};

}  // namespace installed
