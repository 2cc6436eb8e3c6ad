// Running the companion archivers as child programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace runner {

void init_spawner(const char* swap_dir, std::uint16_t swap_types);

// Runs the program with its arguments (no shell), the terminal in its normal
// mode meanwhile and the screen repainted after. -1 with errno set when the
// program cannot be found or started; otherwise its exit status.
int spawn_program(const std::string& program, const std::vector<std::string>& args);

}  // namespace runner
