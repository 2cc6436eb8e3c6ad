// Running the companion archivers (PKZIP, PKUNZIP) as child programs.
#pragma once

#include <string>
#include <vector>

namespace netpick {

// Where spawn_program looks for a program, in this order: the directories of
// PATH; the installed program's private folder of helpers (libexec/netloupe
// beside its bin folder), where the archivers are installed; the running
// executable's own directory, where the build puts them. Never the current
// directory unless PATH names it.
std::vector<std::string> program_directories();

// Runs `program` with `args` after its name (no shell) and waits for it, the
// terminal in its normal mode meanwhile and the screen repainted after. The
// program is looked for in program_directories(). -1 with errno set when it
// cannot be found or started; otherwise its exit status.
int spawn_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace netpick
