// The archivers' one line on failure.
#pragma once

#include <string>

namespace ziptool {

// Prints "PROGRAM: error" to stderr as one line: control characters (a
// newline in a file name, say) are shown as '?'.
void report_failure(const char* program, const std::string& error);

}  // namespace ziptool
