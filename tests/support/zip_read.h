// An archive's entries read back whole with the archive library, checked for
// consistency: for the trials that judge what a killed or failed update left.
#pragma once

#include <zip.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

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
