/*
 * Builds the archivers' argument lists, one vector element per argument, with the index option
 * ahead of the archive's name.
 */
#include "archive/archiver_arguments.h"

namespace archive {

namespace {

// A negative index adds no option, leaving the archiver to go by name alone; 0 is a real place and
// gives -#0.
std::vector<std::string> index_option(std::int32_t index) {
    if (index < 0) return {};
    return {kEntryIndexOption + std::to_string(index)};
}

}  // namespace

std::vector<std::string> unpack_arguments(const std::string& archive, const std::string& name, std::int32_t index) {
    std::vector<std::string> args = index_option(index);
    args.push_back(archive);
    args.push_back(name);
    return args;
}

std::vector<std::string> update_arguments(const std::string& archive, const std::string& file, std::int32_t index) {
    std::vector<std::string> args = {"-u"};
    for (std::string& option : index_option(index)) args.push_back(std::move(option));
    args.push_back(archive);
    args.push_back(file);
    return args;
}

}  // namespace archive
