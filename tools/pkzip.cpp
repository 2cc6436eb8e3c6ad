// PKZIP.EXE -u archive file: freshens or adds the one file in the archive, as
// the DOS PKZIP's -u option did for NETLOUPE.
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
    if (ziptool::update_entry(argv[2], argv[3], error) == ziptool::UpdateResult::failed) {
        ziptool::report_failure("PKZIP", error);
        return 1;
    }
    return 0;
}
