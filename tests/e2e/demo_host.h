// A fresh demo host tree in a scratch directory, made by the demo builder,
// and the environment that runs the program on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/record_starts.h"
#include "support/vterm_terminal.h"

namespace e2e {

class DemoHost {
public:
    DemoHost() {
        char pattern[] = "/tmp/nle2eXXXXXX";
        root_ = mkdtemp(pattern);
        const std::string command =
            built_program("make_demo_tree") + " --force " + (root_ / "demo").string() + " >/dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }
    ~DemoHost() { std::filesystem::remove_all(root_); }
    DemoHost(const DemoHost&) = delete;
    DemoHost& operator=(const DemoHost&) = delete;

    std::filesystem::path drive_c() const { return root_ / "demo" / "C"; }
    std::filesystem::path work() const { return drive_c() / "WORK"; }
    std::filesystem::path packet() const { return work() / "DEMO.PKT"; }

    std::vector<std::string> environment() const {
        auto env = default_environment();
        env.push_back("VBBS=C:\\VBBS");
        env.push_back("NETLOUPE_DRIVE_C=" + drive_c().string());
        return env;
    }

private:
    std::filesystem::path root_;
};

// Where each record of a packet starts, by a walk of the record format of the tests' own.
inline std::vector<std::int64_t> record_starts(const std::filesystem::path& path) {
    bool opened = false;
    std::vector<std::int64_t> starts = read_record_starts(path, opened);
    EXPECT_TRUE(opened);
    return starts;
}

}  // namespace e2e
