#include "ziptool/zip_handles.h"

#include <cerrno>
#include <vector>

#include "platform/files/files.h"

namespace ziptool {

std::optional<std::string> read_whole_file(const std::string& path, platform::FileStamp* stamp) {
    platform::File in;
    if (!in.open(path, platform::File::Mode::read)) return std::nullopt;
    if (stamp != nullptr) {
        const std::optional<platform::FileStamp> got = in.stamp();
        if (!got) return std::nullopt;
        *stamp = *got;
    }
    std::string bytes;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        errno = 0;
        const std::size_t got = in.read_at(static_cast<std::int64_t>(bytes.size()), buffer.data(), buffer.size());
        if (got == 0) {
            if (errno != 0) return std::nullopt;   // a read error, not the end
            break;
        }
        bytes.append(buffer.data(), got);
    }
    return bytes;
}

ZipArchive open_archive_bytes(const std::string& bytes, std::string& error) {
    zip_error_t details;
    zip_error_init(&details);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &details);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &details) : nullptr;
    if (archive == nullptr) {
        error = zip_error_strerror(&details);
        if (source != nullptr) zip_source_free(source);
    }
    zip_error_fini(&details);
    return ZipArchive(archive);
}

bool commit_archive(ZipArchive& archive, std::string& error) {
    if (zip_close(archive.get()) == 0) {
        archive.release();   // zip_close freed it
        return true;
    }
    error = zip_strerror(archive.get());
    return false;   // the handle still needs discarding, which its owner does
}

}  // namespace ziptool
