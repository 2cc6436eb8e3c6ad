// Running the companion archivers as child programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

// Keeps the swap settings: the directory is SWAPDIR if set, else `swap_dir`
// when not empty, else TEMP, else TMP. Nothing is ever swapped out on Linux
// (the child simply runs beside the program), so the choice is only kept.
void init_spawner(const char* swap_dir, std::uint16_t swap_types);

// The choice init_spawner made, empty when none was found.
const std::string& swap_directory();
std::uint16_t swap_types();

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

}  // namespace runner
