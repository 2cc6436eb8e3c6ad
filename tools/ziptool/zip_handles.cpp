/*
 * Opens an archive from bytes in memory and commits a changed one, turning libzip's errors into
 * text.
 */
#include "ziptool/zip_handles.h"

namespace ziptool {

ZipArchive open_archive_bytes(const std::string& bytes, std::string& error) {
    zip_error_t details;
    zip_error_init(&details);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &details);
    zip_t* archive = source != nullptr ? zip_open_from_source(source, ZIP_RDONLY, &details) : nullptr;
    // The text is copied before zip_error_fini releases it. A failed open leaves the source ours
    // to free; a successful one hands it to the archive.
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
