/*
 * Looks up and runs child programs, either directly or with the console suspended around the run.
 */
#include "archive/archivers.h"

#include <cerrno>

#include "build_info.h"
#include "platform/system/system.h"
#include "platform/terminal/console.h"

namespace archive {

std::vector<std::string> program_directories() {
    std::vector<std::string> directories = platform::path_directories();
    const std::string own = platform::executable_directory();
    // An unknown own directory adds nothing, so no empty path is searched.
    if (!own.empty()) {
        directories.push_back(platform::join_path(own, build_info::kHelperDirectoryFromBin));
        directories.push_back(own);
    }
    return directories;
}

int run_archiver(const std::string& program, const std::vector<std::string>& args, std::string* reason) {
    return platform::run_program(program, program_directories(), args, reason);
}

int spawn_program(const std::string& program, const std::vector<std::string>& args, std::string* reason) {
    platform::Console& console = platform::console();
    console.present();
    console.suspend_for_child();
    const int result = run_archiver(program, args, reason);
    // Kept across resume_after_child, whose own calls may change errno, since a caller reads it
    // after -1. The console is resumed whether or not the program started.
    const int run_error = errno;
    console.resume_after_child();
    errno = run_error;
    return result;
}

}  // namespace archive
