// Renaming a file over another without waiting for the file system to free
// the one replaced.
#pragma once

#include <string>

namespace platform {

// rename(from, to), both Linux paths, made durable: the directory of `to` is
// synced, and that of `from` when it is another (best effort: by then the
// rename cannot be taken back). Freeing a large replaced file can take the
// file system many milliseconds (on a disk with online discard, the blocks
// are discarded there and then); for a file of some megabytes that work is
// handed to a short-lived process of its own, which holds the last reference
// to the old file, so that the caller goes on (or ends) at once. Where no
// such process can be made the caller frees it, as a plain rename does.
// False with errno set; `to` is then untouched.
bool rename_over(const std::string& from, const std::string& to);

}  // namespace platform
