/*
 * Keeps the swap settings and runs child programs while the console is suspended. init_spawner
 * fills the two variables that the getters read; spawn_program does not use them, but builds its
 * search list afresh on each call.
 */
#include "runner/spawner.h"

#include <cerrno>

#include "build_info.h"
#include "platform/terminal/console.h"
#include "platform/system/system.h"

namespace runner {

namespace {
std::string chosen_swap_directory;
std::uint16_t chosen_swap_types = 0;
}  // namespace

void init_spawner(const char* swap_dir, std::uint16_t swap_types) {
    chosen_swap_types = swap_types;
    if (auto value = platform::get_env("SWAPDIR")) {
        chosen_swap_directory = *value;
    } else if (swap_dir != nullptr && swap_dir[0] != '\0') {
        chosen_swap_directory = swap_dir;
    } else if (auto temp = platform::get_env("TEMP")) {
        chosen_swap_directory = *temp;
    } else {
        chosen_swap_directory = platform::get_env("TMP").value_or("");
    }
}

const std::string& swap_directory() { return chosen_swap_directory; }
std::uint16_t swap_types() { return chosen_swap_types; }

std::vector<std::string> program_directories() {
    std::vector<std::string> directories = platform::path_directories();
    const std::string own = platform::executable_directory();
    // When the executable's directory is not known, the list is that of PATH alone.
    if (!own.empty()) {
        directories.push_back(platform::join_path(own, build_info::kHelperDirectoryFromBin));
        directories.push_back(own);
    }
    return directories;
}

int spawn_program(const std::string& program, const std::vector<std::string>& args) {
    const std::vector<std::string> directories = program_directories();
    platform::Console& console = platform::console();
    console.present();
    // From here the terminal belongs to the child until resume_after_child, which runs whether or
    // not the program could be started.
    console.suspend_for_child();
    const int result = platform::run_program(program, directories, args);
    // Resuming the console may make system calls that change errno, and the caller needs the value
    // run_program left to explain a -1.
    const int run_error = errno;
    console.resume_after_child();
    errno = run_error;
    return result;
}

}  // namespace runner
