// Gives the terminal back on every way out: normal end, exit(), and the
// signals SIGTERM, SIGHUP and SIGINT (after which the signal's default action
// still ends the program). Also turns SIGWINCH into a readable file
// descriptor, so that a wait for a key wakes up on a resize.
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

// Puts back the modes and writes the restore bytes. Safe to call more than
// once and from a signal handler.
void restore();

// Readable after a SIGWINCH; take_resize() says whether one came and empties it.
int resize_fd();
bool take_resize();

}  // namespace platform::terminal_guard
