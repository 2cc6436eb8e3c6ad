// netloupe started from an interactive shell with job control, as a user
// runs it: stopped (Ctrl-Z, or SIGTSTP from another program) it gives the
// terminal back to the shell, and brought back with fg it takes its modes
// again and draws its whole screen.
#include <poll.h>
#include <signal.h>
#include <sys/types.h>

#include <fstream>
#include <functional>

#include "e2e/e2e_test.h"

namespace {

// The first child of `parent` (the program the shell runs), or -1.
pid_t child_of(pid_t parent) {
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    pid_t child = -1;
    return (in >> child) ? child : -1;
}

// bash without line editing (so that it reads in the terminal's line mode)
// and without start files, in the demo packet's folder.
void start_shell(VtermTerminal& t, const DemoHost& host) {
    auto env = host.environment();
    env.push_back("PS1=$ ");
    ASSERT_TRUE(t.run({"/bin/bash", "--norc", "--noprofile", "--noediting", "-i"}, env, host.work().string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("$")) << dump(t);
}

TEST(NetloupeJobControl, StoppedAndBroughtBackWithFg) {
    struct Case {
        const char* name;
        std::function<void(VtermTerminal&, pid_t)> stop;
        bool gives_terminal_back;   // SIGSTOP cannot be caught: only the continue is seen
    };
    const Case cases[] = {
        {"Ctrl-Z", [](VtermTerminal& t, pid_t) { t.send("\x1a"); }, true},
        {"SIGTSTP from outside", [](VtermTerminal&, pid_t program) { kill(program, SIGTSTP); }, true},
        {"SIGSTOP from outside", [](VtermTerminal&, pid_t program) { kill(program, SIGSTOP); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DemoHost host;
        VtermTerminal t;
        ASSERT_NO_FATAL_FAILURE(start_shell(t, host));
        t.send(kNetloupe + " 'C:\\WORK\\DEMO.PKT'\r");
        ASSERT_TRUE(t.wait_until([&] { return t.row_text(0).rfind("Msg number: 1 of", 0) == 0; })) << dump(t);
        ASSERT_FALSE(t.cursor().visible);
        ASSERT_TRUE(t.mouse_reported());
        const pid_t program = child_of(t.pid());
        ASSERT_GT(program, 0);

        c.stop(t, program);
        ASSERT_TRUE(t.wait_for_text("Stopped")) << dump(t);
        ASSERT_TRUE(t.wait_until([&] { return t.row_text(t.cursor().row).rfind("$", 0) == 0; })) << dump(t);
        if (c.gives_terminal_back) {
            // The cursor is back, and the shell went on under the last screen.
            EXPECT_TRUE(t.cursor().visible) << dump(t);
            EXPECT_NE(t.screen_text().find(" Press ? for help..."), std::string::npos) << dump(t);
            EXPECT_EQ(t.cell(t.cursor().row, 0).foreground, -1) << "default colours for the shell";
            EXPECT_FALSE(t.mouse_reported()) << "the mouse is the shell's while stopped";
        }

        t.send("fg\r");
        // The whole screen again: the shell's lines are gone, and the cursor
        // hidden again (its change comes after the cells).
        ASSERT_TRUE(t.wait_until([&] {
            return t.row_text(0).rfind("Msg number: 1 of", 0) == 0 &&
                   t.screen_text().find("Stopped") == std::string::npos && !t.cursor().visible;
        })) << dump(t);
        EXPECT_FALSE(t.in_normal_mode()) << "keys must arrive one at a time again";
        EXPECT_TRUE(t.mouse_reported()) << "mouse reports asked for again";
        // A key works at once, without Enter, and Esc still leaves.
        t.send("\x1b[C");
        ASSERT_TRUE(t.wait_for_text("Msg number: 2 of")) << dump(t);
        t.send("\x1b");
        ASSERT_TRUE(t.wait_for_text("NETLOUPE version 2.0")) << dump(t);
        ASSERT_TRUE(t.wait_until([&] { return child_of(t.pid()) < 0; })) << "still running";
        EXPECT_FALSE(t.mouse_reported());
        t.send("exit\r");
        EXPECT_EQ(t.wait_exit(), 0) << dump(t);
    }
}

}  // namespace
