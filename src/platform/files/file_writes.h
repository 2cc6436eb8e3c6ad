// Writing a finished block of bytes to a file so that a failure never leaves
// a file worse than it was: a new file is removed again, an append is cut
// back, and an overwrite replaces the old file only once the new one is whole.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// On any outcome but `written`, errno tells why.
enum class WriteOutcome {
    written,
    cannot_open,    // the file could not be opened or created; nothing changed
    write_failed,   // the bytes could not all be written; the file is as before
};

// Whether `path` (a DOS path) can be opened for reading and writing.
bool opens_for_update(const std::string& path);

// Creates `path`, which must not exist yet (an existing file is never
// emptied here), and writes `bytes` into it.
WriteOutcome write_new_file(const std::string& path, std::string_view bytes);

// Writes `bytes` at the end of the existing file `path`.
WriteOutcome append_to_file(const std::string& path, std::string_view bytes);

// Puts `bytes` in place of the content of the existing file `path`: they are
// written into a new file beside it, which takes its permission bits and is
// renamed over it (through a symbolic link, over the file it points to).
// Something that is not a regular file (a device) is written in place.
WriteOutcome overwrite_file(const std::string& path, std::string_view bytes);

}  // namespace platform
