// Gives the terminal back on every way out: normal end, exit(), and the
// signals SIGTERM, SIGHUP, SIGINT and SIGQUIT (after which the signal's
// default action still ends the program). A stop (SIGTSTP) gives the terminal
// back too before the program stops; when it is continued the terminal gets
// the program's modes again and the screen is to be repainted whole. SIGWINCH
// and a continue make a file descriptor readable, so that a wait for a key
// wakes up.
#pragma once

#include <string>

#include <termios.h>

namespace platform::terminal_guard {

// Takes the terminal's modes as they are now as the ones to restore, and
// installs the signal handlers.
void install(int tty_fd);
void uninstall();

// What to write to the terminal when it is restored (colours, cursor); empty
// while the program has changed nothing on it.
void set_restore_bytes(const std::string& bytes);

// What a signal that ends the program writes before the restore bytes (the
// cursor to a line of its own under the screen); empty by default.
void set_signal_bytes(const std::string& bytes);

// The terminal's own modes, as taken by install().
const termios& original_modes();

// The modes the program has set on the terminal, put back when it is
// continued after a stop.
void set_active_modes(const termios& modes);

// Whether the program was started by a shell with job control, which can take
// it back after a stop: the stop signal was not ignored and the program runs
// in a process group of its own, not the session leader's.
bool job_control();

// Stops the program's process group as the terminal's suspend key does (the
// handler gives the terminal back first); returns once it is continued.
void stop_program();

// Puts back the modes and writes the restore bytes. Safe to call more than
// once and from a signal handler.
void restore();

// Readable after a SIGWINCH or a continue. take_resize() and take_continue()
// say whether one came since they were last asked, and empty it.
int wake_fd();
bool take_resize();
bool take_continue();

}  // namespace platform::terminal_guard
