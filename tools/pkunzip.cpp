// PKUNZIP.EXE archive name: extracts the one entry `name` of the archive into
// the current directory, as the DOS PKUNZIP did for NETLOUPE.
#include <string>

#include "ziptool/extract_entry.h"
#include "ziptool/report.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        ziptool::report_failure("PKUNZIP", "usage: PKUNZIP.EXE archive name");
        return 1;
    }
    std::string error;
    if (!ziptool::extract_entry(argv[1], argv[2], error)) {
        ziptool::report_failure("PKUNZIP", error);
        return 1;
    }
    return 0;
}
