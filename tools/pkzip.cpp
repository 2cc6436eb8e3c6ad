// PKZIP.EXE -u [-#index] archive file: freshens or adds the one file in the
// archive, as the DOS PKZIP's -u option did for NETLOUPE; with -#index it
// replaces the entry at that place in the archive whatever the times, which
// tells apart two entries of the same name. Status 0 when the archive was
// changed, 12 when the file was not newer than its entry, 1 on failure.
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "ziptool/entry_lookup.h"
#include "ziptool/report.h"
#include "ziptool/update_entry.h"

namespace {

constexpr char kHelp[] =
    "usage: PKZIP.EXE -u [-#index] archive file\n"
    "Puts file into archive under its name without any folder, every other entry\n"
    "left byte for byte; the archive is replaced in one step once the new one is\n"
    "on the disk, and made when there is none.\n"
    "  -u        replace the entry of the file's name (found without regard to\n"
    "            case) only when the file is newer than the entry (zip times\n"
    "            have a 2-second step), or add the file when there is none\n"
    "  -#index   replace the entry at that place in the archive's directory\n"
    "            (counted from 0) whatever the times, keeping its stored name;\n"
    "            nothing is added, and an entry that holds the file's bytes\n"
    "            already is left as it is\n"
    "Status: 0 the archive was changed, 12 the file was not newer than its entry,\n"
    "1 a failure (told in one line).\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(kHelp, stdout);
        return 0;
    }
    const std::string option = argc > 1 ? argv[1] : "";
    std::optional<zip_uint64_t> index;
    int first = 2;
    if (argc > 2 && ziptool::is_index_option(argv[2])) {
        index = ziptool::index_option(argv[2]);
        ++first;
    }
    if (argc - first != 2 || (option != "-u" && option != "-U") || (first == 3 && !index)) {
        ziptool::report_failure("PKZIP", "usage: PKZIP.EXE -u [-#index] archive file");
        return 1;
    }
    const char* archive = argv[first];
    const char* file = argv[first + 1];
    std::string error;
    switch (ziptool::update_entry(archive, file, error, index)) {
    case ziptool::UpdateResult::updated:
        return 0;
    case ziptool::UpdateResult::up_to_date:
        // Not a success: whoever asked for the update still holds changes the
        // archive does not have. 12 is PKZIP's own "Nothing to do!" level.
        ziptool::report_failure("PKZIP", std::string("nothing to do: ") + file + " is not newer than its entry in " +
                                             archive);
        return 12;
    case ziptool::UpdateResult::failed:
        break;
    }
    ziptool::report_failure("PKZIP", error);
    return 1;
}
