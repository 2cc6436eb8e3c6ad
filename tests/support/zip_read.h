// An archive's entries read back whole with the archive library, checked for
// consistency, and archives built for them: for the trials that judge what a
// killed or failed update left.
#pragma once

#include <zip.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Name to content, or nothing when the archive cannot be opened or an entry
// cannot be read whole.
inline std::optional<std::map<std::string, std::string>> zip_entries(const std::filesystem::path& path) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) return std::nullopt;
    std::map<std::string, std::string> entries;
    bool ok = true;
    for (zip_int64_t i = 0; ok && i < zip_get_num_entries(archive, 0); ++i) {
        const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (name == nullptr || file == nullptr) {
            ok = false;
            break;
        }
        std::string content;
        char buffer[65536];
        zip_int64_t got;
        while ((got = zip_fread(file, buffer, sizeof buffer)) > 0) content.append(buffer, static_cast<std::size_t>(got));
        ok = got == 0;
        zip_fclose(file);
        entries[name] = content;
    }
    zip_discard(archive);
    if (!ok) return std::nullopt;
    return entries;
}

// The bytes of an archive of `entries`, in that order, each with the time
// `mtime`, as the archive library writes it (built as a file in `scratch`,
// then removed); nothing when it cannot be built.
inline std::optional<std::string> zip_archive_bytes(const std::filesystem::path& scratch,
                                                    const std::vector<std::pair<std::string, std::string>>& entries,
                                                    std::time_t mtime) {
    const std::filesystem::path path = scratch / "built.zip";
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive == nullptr) return std::nullopt;
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), mtime, 0);
    }
    if (zip_close(archive) != 0) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    return bytes;
}
