/*
 * Filters a copy of the message byte by byte; the unsigned comparison lets bytes from 0x80 up
 * through unchanged.
 */
#include "ziptool/report.h"

#include <cstdio>

namespace ziptool {

void report_failure(const char* program, const std::string& error) {
    std::string line = error;
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    std::fprintf(stderr, "%s: %s\n", program, line.c_str());
}

}  // namespace ziptool
