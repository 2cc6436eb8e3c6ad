// A thin wrapper over terminfo (ncurses' libtinfo), so that no other file has
// to include <term.h>, whose capability macros (columns, lines, clear_screen,
// ...) clash with ordinary names.
#pragma once

#include <string>

namespace platform::terminfo {

// Loads the entry for $TERM, or for the type `term` names. On failure returns
// false and says why in `error`.
bool load(int fd, std::string& error, const char* term = nullptr);
// The type of the entry loaded last.
const std::string& loaded_type();

// A string capability by its terminfo name; empty when absent or cancelled.
// Padding marks ("$<5>", "$<2*/>") are taken out: they are delays for tputs,
// not bytes for the terminal.
std::string string_capability(const char* name);
// A numeric capability; -1 when absent.
int number_capability(const char* name);
bool flag_capability(const char* name);

// The capability without its padding marks; any other "$<" is kept.
std::string strip_padding(const std::string& capability);

// Fills in the parameters of a capability such as cup or Ss.
std::string expand(const std::string& capability, int p1, int p2 = 0);

}  // namespace platform::terminfo
