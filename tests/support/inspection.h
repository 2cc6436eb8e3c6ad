// The command-line inspector run in the test's process on a command line,
// with what it wrote to its output and its error output caught.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/packet_deletion.h"
#include "cli/packet_inspector.h"
#include "packet/network_table.h"

struct Inspection {
    int status = -1;
    std::string out;
    std::string errors;
};

inline cli::CommandLine command_line(std::vector<const char*> args) {
    args.insert(args.begin(), "netloupe");
    return cli::read_command_line(static_cast<int>(args.size()), args.data());
}

inline std::string file_contents(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char piece[4096];
    for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, file)) > 0;) text.append(piece, n);
    return text;
}

// `args` without the program's name; `terminal` makes the output count as one
// with 16 colours.
inline Inspection inspect(std::vector<const char*> args, const packet::NetworkTable& networks, bool terminal = false) {
    const cli::CommandLine line = command_line(std::move(args));
    EXPECT_TRUE(line.request == cli::Request::list || line.request == cli::Request::show) << line.problem;
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    Inspection inspection;
    inspection.status = cli::run_inspector(line, networks, {out, errors, terminal, platform::ColourMode::ansi16});
    inspection.out = file_contents(out);
    inspection.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return inspection;
}

// A scripted deletion (`args` without the program's name) run in the test's
// process against the networks DIRECTmail and ALPHANET.
inline Inspection run_delete(std::vector<const char*> args, const cli::DeletionHooks& hooks = {}) {
    const cli::CommandLine line = command_line(std::move(args));
    EXPECT_EQ(line.request, cli::Request::delete_messages) << line.problem;
    std::FILE* out = std::tmpfile();
    std::FILE* errors = std::tmpfile();
    Inspection run;
    const packet::NetworkTable networks{{"DIRECTmail", "ALPHANET"}};
    run.status = cli::run_deletion(line, networks, {out, errors, false, platform::ColourMode::ansi8}, hooks);
    run.out = file_contents(out);
    run.errors = file_contents(errors);
    std::fclose(out);
    std::fclose(errors);
    return run;
}
