#include "ziptool/zip_handles.h"

namespace ziptool {

ZipArchive open_archive(const std::string& path, int flags, std::string& error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), flags, &code);
    if (archive == nullptr) {
        zip_error_t details;
        zip_error_init_with_code(&details, code);
        error = zip_error_strerror(&details);
        zip_error_fini(&details);
    }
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
