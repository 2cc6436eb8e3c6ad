// netloupe itself on a real terminal emulator: the demo packet opened, paged,
// a message deleted and the packet saved; the usage text; a fatal error.
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <vector>

#include "e2e/e2e_test.h"
#include "packet/message_record.h"
#include "platform/files/files.h"
#include "support/temp_dir.h"

namespace {

using e2e::record_starts;

// Whether the process sits in a write() to its standard output, as Linux
// shows a blocked system call in /proc/PID/syscall (its number, then its
// arguments).
bool writing_to_terminal(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string first_argument;
    if (!(in >> number >> first_argument)) return false;
    return number == SYS_write && std::strtol(first_argument.c_str(), nullptr, 16) == 1;
}

// Opens the demo packet, marks its first message and leaves the viewer, so
// that the save question is on the screen.
void mark_first_and_leave(VtermTerminal& t, const DemoHost& host) {
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, host.environment(), (host.drive_c() / "WORK").string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1")) << dump(t);
    t.send("\x1b[3~");
    ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
}

TEST(NetloupeFileMode, PagesDeletesAndSavesTheDemoPacket) {
    DemoHost host;
    const Bytes before = read_bytes(host.packet());
    const std::vector<std::int64_t> starts = record_starts(host.packet());
    ASSERT_GE(starts.size(), 3u);

    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, host.environment(), (host.drive_c() / "WORK").string()))
        << t.error();
    const std::string of_all = " of " + std::to_string(starts.size());
    ASSERT_TRUE(t.wait_for_text("Msg number: 1" + of_all)) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Press ? for help... (C:\\WORK\\DEMO.PKT)")) << dump(t);
    EXPECT_FALSE(t.cursor().visible);

    t.send("\r");                                   // Enter: the next message
    ASSERT_TRUE(t.wait_for_text("Msg number: 2" + of_all)) << dump(t);
    t.send("\x1b[3~");                              // Del marks it
    ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
    t.send("\x1b[6~");                              // Page Down, still the same message
    t.send("\x1b[C");                               // Right: the third
    ASSERT_TRUE(t.wait_for_text("Msg number: 3" + of_all)) << dump(t);
    EXPECT_EQ(t.screen_text().find("Status    :  Deleted"), std::string::npos) << dump(t);

    t.send("\x1b");                                 // a lone Esc leaves the viewer
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
    t.send("Y");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_TRUE(t.wait_for_text("NETLOUPE version 2.0")) << dump(t);
    EXPECT_TRUE(t.in_normal_mode());
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_FALSE(t.screen().alternate_screen_used());

    // The packet is the old one without the second record, byte for byte.
    Bytes expected(before.begin(), before.begin() + starts[1]);
    expected.insert(expected.end(), before.begin() + starts[2], before.end());
    EXPECT_EQ(read_bytes(host.packet()), expected);
    EXPECT_FALSE(fs::exists(host.drive_c() / "WORK" / "NETLOUPE.TMP"));
}

TEST(NetloupeFileMode, AnsweringNoLeavesThePacketAlone) {
    DemoHost host;
    const Bytes before = read_bytes(host.packet());
    VtermTerminal t;
    ASSERT_NO_FATAL_FAILURE(mark_first_and_leave(t, host));
    t.send("x");   // ignored
    t.send("n");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_EQ(read_bytes(host.packet()), before);
}

// Each terminal type gets its own control strings as the terminal takes them
// (terminfo's padding marks such as vt100's "$<5>" are delays, never bytes to
// show), and the keys arrive in the form that terminal sends them.
TEST(NetloupeFileMode, ViewsAndSavesUnderEachTerminalType) {
    struct Case {
        const char* term;
        const char* right;
        const char* ctrl_right;
        const char* end;
        const char* home;
        const char* del;
    };
    const Case cases[] = {
        {"xterm-256color", "\x1b[C", "\x1b[1;5C", "\x1b[F", "\x1b[H", "\x1b[3~"},
        {"screen", "\x1bOC", "\x1b[1;5C", "\x1b[4~", "\x1b[1~", "\x1b[3~"},
        {"tmux-256color", "\x1b[C", "\x1b[1;5C", "\x1b[4~", "\x1b[1~", "\x1b[3~"},
        {"linux", "\x1b[C", "\x1b[1;5C", "\x1b[4~", "\x1b[1~", "\x1b[3~"},
        {"vt100", "\x1bOC", "\x1b[1;5C", "\x1b[F", "\x1b[H", "\x1b[3~"},
        {"rxvt-unicode", "\x1b[C", "\x1bOc", "\x1b[8~", "\x1b[7~", "\x1b[3~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        DemoHost host;
        const std::size_t count = record_starts(host.packet()).size();
        const std::string of_all = " of " + std::to_string(count);
        auto env = host.environment();
        std::replace(env.begin(), env.end(), std::string("TERM=xterm-256color"), std::string("TERM=") + c.term);

        VtermTerminal t;
        ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, env, (host.drive_c() / "WORK").string())) << t.error();
        ASSERT_TRUE(t.wait_for_text("Msg number: 1" + of_all)) << dump(t);
        EXPECT_EQ(t.row_text(0).rfind("Msg number: 1" + of_all, 0), 0u) << dump(t);
        t.send(c.right);
        ASSERT_TRUE(t.wait_for_text("Msg number: 2" + of_all)) << dump(t);
        t.send(c.ctrl_right);
        ASSERT_TRUE(t.wait_for_text("Msg number: 12" + of_all)) << dump(t);
        t.send(c.end);
        ASSERT_TRUE(t.wait_for_text("Msg number: " + std::to_string(count) + of_all)) << dump(t);
        t.send(c.home);
        ASSERT_TRUE(t.wait_for_text("Msg number: 1" + of_all)) << dump(t);
        t.send(c.del);
        ASSERT_TRUE(t.wait_for_text("Status    :  Deleted")) << dump(t);
        t.send("\x1b");
        ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
        t.send("y");
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);

        EXPECT_EQ(t.screen_text().find("$<"), std::string::npos) << dump(t);
        EXPECT_EQ(t.output().find("$<"), std::string::npos);
        EXPECT_TRUE(t.in_normal_mode());
        EXPECT_TRUE(t.cursor().visible);
        EXPECT_EQ(record_starts(host.packet()).size(), count - 1);
    }
}

// A signal during the save question: the terminal comes back, the shell goes
// on on a line of its own under the last screen (not inside the question box),
// and the packet is as it was.
TEST(NetloupeFileMode, SignalAtTheSaveQuestionGivesTheTerminalBack) {
    for (int signal_number : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
        SCOPED_TRACE(testing::Message() << "signal " << signal_number);
        DemoHost host;
        const Bytes before = read_bytes(host.packet());
        VtermTerminal t;
        ASSERT_NO_FATAL_FAILURE(mark_first_and_leave(t, host));
        ASSERT_TRUE(t.cursor().visible);
        ASSERT_TRUE(t.mouse_reported());
        // No answer: the packet stays as it was. The click is read before
        // the signal: a report still on its way when the terminal is given
        // back would be echoed by the terminal's line discipline.
        ASSERT_TRUE(t.send_and_wait_read([&] { t.click(12, 40); })) << dump(t);

        t.signal(signal_number);
        EXPECT_EQ(t.wait_exit(), 128 + signal_number);
        EXPECT_TRUE(t.in_normal_mode());
        EXPECT_FALSE(t.mouse_reported());
        EXPECT_TRUE(t.cursor().visible);
        // The last screen moved up by the one line break, and is whole.
        EXPECT_EQ(t.row_text(23).rfind(" Press ? for help...", 0), 0u) << dump(t);
        EXPECT_NE(t.screen_text().find("Save changes [Y/n]?"), std::string::npos) << dump(t);
        EXPECT_EQ(t.cursor().row, 24);
        EXPECT_EQ(t.cursor().column, 0);
        EXPECT_EQ(t.row_text(24).find_first_not_of(' '), std::string::npos) << dump(t);
        t.emulate("$ ");
        EXPECT_EQ(t.cell(24, 0).foreground, -1) << "default colours";
        EXPECT_EQ(read_bytes(host.packet()), before);
    }
}

// A terminal that stopped reading (a stalled connection): the program blocks
// writing its screen once the terminal's queue is full, and a signal must
// still end it and give the modes back, not wait for ever to write.
TEST(NetloupeFileMode, SignalEndsItOnATerminalThatStoppedReading) {
    DemoHost host;
    const Bytes before = read_bytes(host.packet());
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, host.environment(), (host.drive_c() / "WORK").string()));
    ASSERT_TRUE(t.wait_for_text("Msg number: 1")) << dump(t);

    // Keys one at a time, each redrawing the screen, and nothing read any
    // more, until the program stays blocked writing to the terminal.
    int blocked_checks = 0;
    for (int i = 0; i < 5000 && blocked_checks < 5; ++i) {
        if (blocked_checks == 0) t.send(i % 2 == 0 ? "\x1b[C" : "\x1b[D");
        poll(nullptr, 0, 2);
        blocked_checks = writing_to_terminal(t.pid()) ? blocked_checks + 1 : 0;
    }
    ASSERT_EQ(blocked_checks, 5) << "the program never blocked on the terminal";

    t.signal(SIGTERM);
    EXPECT_TRUE(t.ends_unread(10000)) << "still blocked on the terminal after SIGTERM";
    EXPECT_EQ(t.wait_exit(), 128 + SIGTERM);
    EXPECT_TRUE(t.in_normal_mode());
    EXPECT_EQ(read_bytes(host.packet()), before);
}

TEST(NetloupeFileMode, UsageTextWithoutArgument) {
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe}));
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_NE(t.screen_text().find("Usage:\nNETLOUPE filename.ext (to view filename.ext)\n\nor\n\n"
                                   "NETLOUPE NETWORKID=x (to pick a packet in network x to view)"),
              std::string::npos)
        << dump(t);
    EXPECT_TRUE(t.in_normal_mode());
}

// `netloupe </dev/null`: the usage first, then why there is no screen.
TEST(NetloupeFileMode, UsageTextComesFirstWithoutATerminal) {
    VtermTerminal t;
    e2e::RunOptions options;
    options.argv = {kNetloupe};
    options.env = e2e::default_environment();
    options.stdin_from_dev_null = true;
    options.capture_stderr = true;
    ASSERT_TRUE(t.run(options)) << t.error();
    EXPECT_EQ(t.wait_exit(), 255);
    EXPECT_NE(t.screen_text().find("Usage:\nNETLOUPE filename.ext (to view filename.ext)\n\nor\n\n"
                                   "NETLOUPE NETWORKID=x (to pick a packet in network x to view)"),
              std::string::npos)
        << dump(t);
    EXPECT_EQ(t.stderr_text(), "netloupe: Standard input and output must be a terminal.\n");

    // With a packet named, only the line.
    VtermTerminal named;
    options.argv = {kNetloupe, "DEMO.PKT"};
    ASSERT_TRUE(named.run(options)) << named.error();
    EXPECT_EQ(named.wait_exit(), 255);
    EXPECT_EQ(named.screen_text().find("Usage:"), std::string::npos) << dump(named);
    EXPECT_EQ(named.stderr_text(), "netloupe: Standard input and output must be a terminal.\n");
}

// After a fatal error the shell goes on below the last screen, on a line of
// its own in the default colours, and the red box stays above it.
TEST(NetloupeFileMode, FatalErrorLeavesItsBoxAndTheShellBelowTheScreen) {
    DemoHost host;
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\NOPE.PKT"}, host.environment(), (host.drive_c() / "WORK").string()));
    ASSERT_TRUE(t.wait_for_text("Press a key to exit...")) << dump(t);
    EXPECT_TRUE(t.wait_for_text("Can't access C:\\WORK\\NOPE.PKT")) << dump(t);
    int box_row = -1;
    for (int row = 0; row < 25; ++row)
        if (t.row_text(row).find("An error has occured:") != std::string::npos) box_row = row;
    ASSERT_GE(box_row, 0) << dump(t);

    t.send("\x1b[A");   // an extended key answers like any other
    EXPECT_EQ(t.wait_exit(), 255) << dump(t);
    EXPECT_NE(t.row_text(box_row - 1).find("An error has occured:"), std::string::npos)
        << "the box stays, one row up\n" << dump(t);
    EXPECT_NE(t.row_text(box_row).find("Can't access C:\\WORK\\NOPE.PKT"), std::string::npos) << dump(t);
    EXPECT_EQ(t.cursor().row, 24);
    EXPECT_EQ(t.cursor().column, 0);
    EXPECT_EQ(t.row_text(24), "") << dump(t);
    EXPECT_TRUE(t.cursor().visible);
    EXPECT_TRUE(t.in_normal_mode());
    t.emulate("$ ");
    // The whole line is the terminal's, as after a signal: the shell's text
    // and the rest of the row after it.
    for (int column : {0, 2, 40, 79}) {
        EXPECT_EQ(t.cell(24, column).background, -1) << "default colours in column " << column;
        EXPECT_EQ(t.cell(24, column).foreground, -1) << "default colours in column " << column;
    }
}

// Started without a host (no VBBS, no SYSPATHS.CFG where it runs): the box
// names the file, and once the terminal is given back one line under the
// last screen says how to name the host.
TEST(NetloupeFileMode, WithoutAHostTheLineUnderTheScreenSaysHowToNameOne) {
    TempDir empty;
    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "P0000012.345"}, e2e::default_environment(), empty.path().string()));
    ASSERT_TRUE(t.wait_for_text("Can't open SYSPATHS.CFG")) << dump(t);
    EXPECT_EQ(t.screen_text().find("VBBS is not set"), std::string::npos) << "not while the box is up";
    t.send(" ");
    EXPECT_EQ(t.wait_exit(), 255) << dump(t);
    int box_row = -1, line_row = -1;
    for (int row = 0; row < 25; ++row) {
        if (t.row_text(row).find("Can't open SYSPATHS.CFG") != std::string::npos) box_row = row;
        if (t.row_text(row).rfind("netloupe: no SYSPATHS.CFG here and VBBS is not set", 0) == 0) line_row = row;
    }
    ASSERT_GE(box_row, 0) << dump(t);
    EXPECT_GT(line_row, box_row) << dump(t);
    EXPECT_NE(t.screen_text().find("(see netloupe(1))"), std::string::npos) << dump(t);
    EXPECT_TRUE(t.in_normal_mode());
}

// 80 x 24, the usual size of a terminal window, is enough: the viewer's last
// row is the status line.
TEST(NetloupeFileMode, ViewsThePacketOnAn80By24Terminal) {
    DemoHost host;
    VtermTerminal t(80, 24);
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, host.environment(), (host.drive_c() / "WORK").string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1")) << dump(t);
    EXPECT_TRUE(t.wait_until([&] { return t.row_text(23).rfind(" Press ? for help... (C:\\WORK\\DEMO.PKT)", 0) == 0; }))
        << dump(t);
    t.send("\x1b[6~");   // Page Down keeps the status line in place
    t.send("\x1b[C");
    ASSERT_TRUE(t.wait_for_text("Msg number: 2")) << dump(t);
    EXPECT_EQ(t.row_text(23).rfind(" Press ? for help...", 0), 0u) << dump(t);
    t.send("\x1b");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    EXPECT_TRUE(t.wait_for_text("NETLOUPE version 2.0")) << dump(t);
    EXPECT_EQ(t.cursor().row, 23);
}

TEST(NetloupeFileMode, RefusesATerminalBelow80By24) {
    for (auto [columns, rows] : {std::pair{79, 24}, std::pair{80, 23}}) {
        SCOPED_TRACE(testing::Message() << columns << " x " << rows);
        VtermTerminal t(columns, rows);
        e2e::RunOptions options;
        options.argv = {kNetloupe, "ANY.PKT"};
        options.env = e2e::default_environment();
        options.capture_stderr = true;
        ASSERT_TRUE(t.run(options));
        EXPECT_EQ(t.wait_exit(), 255);
        EXPECT_NE(t.stderr_text().find("at least 80 x 24"), std::string::npos) << t.stderr_text();
        EXPECT_EQ(std::count(t.stderr_text().begin(), t.stderr_text().end(), '\n'), 1) << t.stderr_text();
    }
}

}  // namespace
