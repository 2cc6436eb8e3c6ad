// What the end-to-end tests type: the bytes an xterm sends for the keys the
// program reads, and the screen as a failure message shows it.
#pragma once

#include <string>

#include "support/vterm_terminal.h"

namespace e2e::keys {

constexpr const char* kUp = "\x1b[A";
constexpr const char* kDown = "\x1b[B";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLeft = "\x1b[D";
constexpr const char* kHome = "\x1b[H";
constexpr const char* kPageUp = "\x1b[5~";
constexpr const char* kPageDown = "\x1b[6~";
constexpr const char* kDel = "\x1b[3~";
constexpr const char* kEsc = "\x1b";

}  // namespace e2e::keys

namespace e2e {

inline std::string dump(const VtermTerminal& t) { return "screen:\n" + t.screen_text(); }

}  // namespace e2e
