// PKZIP.EXE -u [-#index] archive file: freshens or adds the one file in the
// archive, as the DOS PKZIP's -u option did for NETLOUPE; with -#index it
// freshens the entry at that place in the archive, which tells apart two
// entries of the same name. Status 0 when the archive was changed, 12 when
// the file was not newer than its entry, 1 on failure.
#include <optional>
#include <string>

#include "ziptool/entry_lookup.h"
#include "ziptool/report.h"
#include "ziptool/update_entry.h"

int main(int argc, char** argv) {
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
