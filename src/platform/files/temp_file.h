// A new file with a name no other file has, for work that ends by renaming it
// over the file it replaces.
#pragma once

#include <string>

namespace platform {

// Creates an empty file in the directory of `beside` (a DOS path), named after
// it with a unique suffix, with the permissions of a newly created file.
// Returns its Linux path, or empty with errno set.
std::string create_temp_file_beside(const std::string& beside);

}  // namespace platform
