// Host files and packets that are no regular files (a FIFO, a link to
// /dev/zero, a directory), on the demo host tree: each is refused at once
// with that file's own message, where reading it would block or never end.
#include "e2e/e2e_test.h"
#include "support/non_regular_files.h"

namespace {

// Long enough for a slow start, short enough that a table of runs that would
// all hang still ends well within the test's time.
constexpr int kPromptlyMs = 5000;

// Puts a special file in place of one of the host tree's files for as long
// as it lives, and the file back afterwards.
class SpecialFileInPlace {
public:
    SpecialFileInPlace(fs::path path, SpecialFile kind) : path_(std::move(path)), saved_(path_.string() + ".saved") {
        fs::rename(path_, saved_);
        made_ = make_special_file(path_.string(), kind);
    }
    ~SpecialFileInPlace() {
        fs::remove_all(path_);
        fs::rename(saved_, path_);
    }
    SpecialFileInPlace(const SpecialFileInPlace&) = delete;
    SpecialFileInPlace& operator=(const SpecialFileInPlace&) = delete;
    bool made() const { return made_; }

private:
    fs::path path_;
    fs::path saved_;
    bool made_ = false;
};

}  // namespace

TEST(NetloupeSpecialFiles, EachHostFileAndThePacketIsRefusedAtOnce) {
    DemoHost host;
    struct Case {
        const char* file;   // under drive C
        const char* argument;
        const char* message;
    };
    const Case cases[] = {
        {"VBBS/SYSPATHS.CFG", "NETWORKID=1", "Can't open C:\\VBBS\\SYSPATHS.CFG"},
        {"VBBS/NETLOUPE.CFG", "NETWORKID=1", "Bad or missing NETLOUPE.CFG - run NLCONF"},
        {"VBBS/NET/NET.0", "NETWORKID=1", "Can't open C:\\VBBS\\NET\\NET.0"},
        {"VBBS/NET/NET.1", "NETWORKID=1", "Can't access C:\\VBBS\\NET\\NET.1"},
        {"VBBS/NET/CIRCUIT/STATUS.NET", "NETWORKID=1", "Can't access C:\\VBBS\\NET\\CIRCUIT\\STATUS.NET"},
        {"WORK/DEMO.PKT", "C:\\WORK\\DEMO.PKT", "Can't access C:\\WORK\\DEMO.PKT"},
    };
    for (const Case& c : cases) {
        for (SpecialFile kind : kSpecialFiles) {
            SCOPED_TRACE(std::string(c.file) + " as " + describe(kind));
            SpecialFileInPlace special(host.drive_c() / c.file, kind);
            ASSERT_TRUE(special.made());
            VtermTerminal t;
            ASSERT_TRUE(t.run({kNetloupe, c.argument}, host.environment(), host.work().string())) << t.error();
            EXPECT_TRUE(t.wait_for_text(c.message, kPromptlyMs)) << dump(t);
            t.send("x");
            EXPECT_EQ(t.wait_exit(kPromptlyMs), 255) << dump(t);
        }
    }
}

// The inspector gives its one line on standard error and status 1; host
// files that cannot be read only cost it the network names.
TEST(NetloupeSpecialFiles, InspectorRefusesThemInOneLine) {
    DemoHost host;
    const fs::path special_packet = host.work() / "SPECIAL.PKT";
    for (SpecialFile kind : kSpecialFiles) {
        ASSERT_TRUE(make_special_file(special_packet.string(), kind));
        const std::string reason = kind == SpecialFile::directory ? "Is a directory" : "Invalid argument";
        for (const std::vector<std::string>& request :
             {std::vector<std::string>{"--list"}, std::vector<std::string>{"--show", "1"}}) {
            SCOPED_TRACE(request[0] + " of " + describe(kind));
            e2e::RunOptions options;
            options.argv = {kNetloupe};
            options.argv.insert(options.argv.end(), request.begin(), request.end());
            options.argv.push_back(special_packet.string());
            options.env = host.environment();
            options.capture_stderr = true;
            VtermTerminal t;
            ASSERT_TRUE(t.run(options)) << t.error();
            EXPECT_EQ(t.wait_exit(kPromptlyMs), 1) << dump(t);
            EXPECT_EQ(t.stderr_text(), "netloupe: Can't access " + special_packet.string() + " (" + reason + ")\n");
        }
    }

    for (SpecialFile kind : kSpecialFiles) {
        SCOPED_TRACE(std::string("SYSPATHS.CFG as ") + describe(kind));
        SpecialFileInPlace special(host.drive_c() / "VBBS/SYSPATHS.CFG", kind);
        ASSERT_TRUE(special.made());
        e2e::RunOptions options;
        options.argv = {kNetloupe, "--list", host.packet().string()};
        options.env = host.environment();
        options.capture_stderr = true;
        VtermTerminal t;
        ASSERT_TRUE(t.run(options)) << t.error();
        EXPECT_EQ(t.wait_exit(kPromptlyMs), 0) << dump(t);
        EXPECT_EQ(t.stderr_text(), "");
        EXPECT_NE(t.screen_text().find("For sale: 14.4 external"), std::string::npos) << dump(t);
    }
}
