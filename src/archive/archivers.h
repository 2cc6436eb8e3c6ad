// Running the companion archivers (PKZIP, PKUNZIP) as child programs.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace archive {

// Where spawn_program looks for a program, in this order: the directories of
// PATH; the installed program's private folder of helpers (libexec/netloupe
// beside its bin folder), where the archivers are installed; the running
// executable's own directory, where the build puts them. Never the current
// directory unless PATH names it.
std::vector<std::string> program_directories();

// Runs `program` with `args` after its name (no shell) and waits for it, the
// terminal in its normal mode meanwhile and the screen repainted after. The
// program is looked for in program_directories(). -1 with errno set when it
// cannot be found or started; otherwise its exit status. With `reason` its
// standard error is caught and its last line goes there (see run_program):
// an archiver's one line on failure, which a box would otherwise hide.
int spawn_program(const std::string& program, const std::vector<std::string>& args, std::string* reason = nullptr);

// The same without a screen: for the command line, where there may be no
// console at all. The child shares the program's standard streams (standard
// error caught as above with `reason`).
int run_archiver(const std::string& program, const std::vector<std::string>& args, std::string* reason = nullptr);

// How a caller runs an archiver: spawn_program on the screen, run_archiver
// without one, or a stand-in that draws something first.
using ArchiverRun =
    std::function<int(const std::string& program, const std::vector<std::string>& args, std::string* reason)>;

}  // namespace archive
