// spawn_probe PROGRAM ARGS...: runs PROGRAM through the program's runner, as
// netloupe runs the archivers, and prints what the runner returned. A test
// puts a copy beside an installed netloupe to see where the runner looks.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/archivers.h"
#include "platform/terminal/headless_console.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: spawn_probe PROGRAM ARGS...\n", stderr);
        return 2;
    }
    platform::HeadlessConsole console;
    platform::set_console(&console);
    const std::vector<std::string> args(argv + 2, argv + argc);
    const int result = archive::spawn_program(argv[1], args);
    const int error = errno;
    platform::set_console(nullptr);
    if (result < 0)
        std::printf("-1 %s\n", std::strerror(error));
    else
        std::printf("%d\n", result);
    return 0;
}
