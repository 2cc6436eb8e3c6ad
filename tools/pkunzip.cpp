// PKUNZIP.EXE [-#index] archive name: extracts the one entry `name` of the
// archive into the current directory, as the DOS PKUNZIP did for NETLOUPE.
// With -#index it is the entry at that place in the archive, which tells
// apart two entries of the same name.
#include <string>

#include "ziptool/entry_lookup.h"
#include "ziptool/extract_entry.h"
#include "ziptool/report.h"

int main(int argc, char** argv) {
    ziptool::EntryName entry;
    int first = 1;
    if (argc > 1 && ziptool::is_index_option(argv[1])) {
        entry.index = ziptool::index_option(argv[1]);
        ++first;
    }
    if (argc - first != 2 || (first == 2 && !entry.index)) {
        ziptool::report_failure("PKUNZIP", "usage: PKUNZIP.EXE [-#index] archive name");
        return 1;
    }
    entry.name = argv[first + 1];
    std::string error;
    if (!ziptool::extract_entry(argv[first], entry, error)) {
        ziptool::report_failure("PKUNZIP", error);
        return 1;
    }
    return 0;
}
