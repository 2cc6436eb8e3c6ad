// The archivers' entry handling over any archive bytes: PKUNZIP.EXE's
// extraction and PKZIP.EXE's update either do their job or fail with a line,
// never leave a temporary file behind, never write outside the current
// directory, and an update of a sound archive keeps every other entry.
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include "fuzz_support.h"
#include "ziptool/extract_entry.h"
#include "ziptool/update_entry.h"

namespace {

const char* const kNames[] = {"P0000001.001", "p0000001.001", "DEMO.PKT", "X", "../ESCAPE", "SUB/X", ""};
constexpr const char* kArchive = "ARCHIVE.ZIP";

void write_file(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FUZZ_CHECK(out.good());
}

std::set<std::string> directory_names(const std::string& dir) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename());
    return names;
}

// The names of an archive's entries, or nothing (`opened` false) unless the
// archive is sound: one end record, and libzip reads it as consistent. A
// damaged or ambiguous one is read by guesswork, which may tell another
// story once the archive has grown.
std::multiset<std::string> entry_names(const std::string& path, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string end_signature = "PK\x05\x06";
    const std::size_t first_end = bytes.find(end_signature);
    opened = false;
    if (first_end == std::string::npos || bytes.find(end_signature, first_end + 1) != std::string::npos) return {};
    std::multiset<std::string> names;
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    opened = archive != nullptr;
    if (archive == nullptr) return names;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        names.insert(name != nullptr ? name : "");
    }
    zip_discard(archive);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::ScratchDir scratch;
    static const std::string work = [] {
        const std::string dir = scratch.file("work");
        ::mkdir(dir.c_str(), 0700);
        FUZZ_CHECK(::chdir(dir.c_str()) == 0);
        return dir;
    }();

    fuzz::InputSplitter in(data, size);
    const std::uint8_t choice = in.take_byte();
    const std::string name = kNames[choice % (sizeof kNames / sizeof kNames[0])];
    // Half the runs name the entry by its place as well (-#0 to -#3).
    std::optional<zip_uint64_t> index;
    if (choice & 0x80) index = (choice >> 4) & 3;
    for (const auto& entry : std::filesystem::directory_iterator(work)) std::filesystem::remove_all(entry.path());
    write_file(kArchive, in.rest(), in.rest_size());

    // PKUNZIP.EXE: at most the one file appears, under its name.
    std::string error;
    const bool extracted = ziptool::extract_entry(kArchive, {name, index}, error);
    std::set<std::string> expected = {kArchive};
    if (extracted) expected.insert(name);
    FUZZ_CHECK(extracted == error.empty());
    FUZZ_CHECK(directory_names(work) == expected);
    FUZZ_CHECK(directory_names(scratch.path()) == std::set<std::string>{"work"});

    // PKZIP.EXE -u with a file newer than any entry.
    const std::string file = "P0000001.001";
    const std::uint8_t content[] = "new packet";
    write_file(file, content, sizeof content);
    utimbuf future{2'000'000'000, 2'000'000'000};
    FUZZ_CHECK(::utime(file.c_str(), &future) == 0);
    bool opened_before = false;
    const std::multiset<std::string> before = entry_names(kArchive, opened_before);

    error.clear();
    const ziptool::UpdateResult result = ziptool::update_entry(kArchive, file, error, index);
    expected.insert(file);
    FUZZ_CHECK(directory_names(work) == expected);
    FUZZ_CHECK((result == ziptool::UpdateResult::failed) == !error.empty());
    if (result == ziptool::UpdateResult::updated && opened_before) {
        bool opened_after = false;
        const std::multiset<std::string> after = entry_names(kArchive, opened_after);
        FUZZ_CHECK(opened_after);
        if (index) {
            // The entry named by its place keeps its name, and nothing is added.
            FUZZ_CHECK(after == before);
        } else {
            FUZZ_CHECK(after.count(file) >= 1);
            // Every other entry is still there (one of them may be the one
            // replaced, now under the file's name).
            FUZZ_CHECK(after.size() == before.size() || after.size() == before.size() + 1);
        }
    }
    return 0;
}
