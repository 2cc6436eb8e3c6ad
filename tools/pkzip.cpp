// PKZIP.EXE -u archive file: freshens or adds the one file in the archive, as
// the DOS PKZIP's -u option did for NETLOUPE. Status 0 when the archive was
// changed, 12 when the file was not newer than its entry, 1 on failure.
#include <string>

#include "ziptool/report.h"
#include "ziptool/update_entry.h"

int main(int argc, char** argv) {
    const std::string option = argc > 1 ? argv[1] : "";
    if (argc != 4 || (option != "-u" && option != "-U")) {
        ziptool::report_failure("PKZIP", "usage: PKZIP.EXE -u archive file");
        return 1;
    }
    std::string error;
    switch (ziptool::update_entry(argv[2], argv[3], error)) {
    case ziptool::UpdateResult::updated:
        return 0;
    case ziptool::UpdateResult::up_to_date:
        // Not a success: whoever asked for the update still holds changes the
        // archive does not have. 12 is PKZIP's own "Nothing to do!" level.
        ziptool::report_failure("PKZIP", std::string("nothing to do: ") + argv[3] +
                                             " is not newer than its entry in " + argv[2]);
        return 12;
    case ziptool::UpdateResult::failed:
        break;
    }
    ziptool::report_failure("PKZIP", error);
    return 1;
}
