/*
 * Decides whether an open file is a zip archive, and throws if a caller wants it refused. A look
 * at the first four bytes comes first; only on a match is libzip asked to open the file, through a
 * callback that reads the caller's handle. The callback's state and both error records live on the
 * stack of the function that opens and discards the archive.
 */
#include "archive/packet_or_archive.h"

#include <zip.h>

#include <cerrno>
#include <cstdint>

#include "archive/zip_format.h"
#include "packet/failure.h"
#include "packet/little_endian.h"

namespace archive {

namespace {

constexpr std::uint32_t kSplitMarker = 0x08074B50;   // "PK\7\8", before a split archive's first header

bool starts_with_zip_signature(platform::File& file) {
    std::uint8_t first[4];
    // A file of fewer than four bytes is no archive.
    if (file.read_at(0, first, sizeof first) != sizeof first) return false;
    const std::uint32_t signature = packet::get_u32(first);
    return signature == zip_format::kLocalSignature || signature == zip_format::kEndSignature ||
           signature == kSplitMarker;
}

// libzip reads the file through the packet's own handle, which may be a file
// in memory (an archive's entry looked into) as well as one on disk.
struct FileSource {
    platform::File& file;
    std::int64_t length = 0;
    // libzip's own place in the file, passed to read_at with each read.
    zip_uint64_t offset = 0;
    zip_error_t error{};
};

zip_int64_t read_file_source(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto& source = *static_cast<FileSource*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            source.offset = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // read_at reports only a count, so errno tells a failure from the end of the file:
            // with 100 bytes left and 8192 asked for, 100 with errno 0 is a good read.
            errno = 0;
            const std::size_t got = source.file.read_at(static_cast<std::int64_t>(source.offset), data,
                                                        static_cast<std::size_t>(length));
            if (got < length && errno != 0) {
                zip_error_set(&source.error, ZIP_ER_READ, errno);
                return -1;
            }
            source.offset += got;
            return static_cast<zip_int64_t>(got);
        }
        case ZIP_SOURCE_CLOSE:
        // Nothing to release: the state belongs to opens_as_archive.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* stat = static_cast<zip_stat_t*>(data);
            zip_stat_init(stat);
            stat->size = static_cast<zip_uint64_t>(source.length);
            stat->valid |= ZIP_STAT_SIZE;
            return sizeof *stat;
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&source.error, data, length);
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t offset = zip_source_seek_compute_offset(
                source.offset, static_cast<zip_uint64_t>(source.length), data, length, &source.error);
            if (offset < 0) return -1;
            source.offset = static_cast<zip_uint64_t>(offset);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(source.offset);
        case ZIP_SOURCE_SUPPORTS:
            // libzip opens an archive only from a source that offers seek and tell; the list ends
            // at -1.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                  ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                                  ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&source.error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

bool opens_as_archive(platform::File& file) {
    FileSource state{file, file.length()};
    // Must come before the casts to unsigned, which would make a negative length huge.
    if (state.length < 0) return false;
    zip_error_init(&state.error);
    zip_error_t error;
    zip_error_init(&error);
    bool opened = false;
    if (zip_source_t* source = zip_source_function_create(read_file_source, &state, &error)) {
        if (zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error)) {
            opened = true;
            zip_discard(archive);   // frees the source as well
        } else {
            zip_source_free(source);
        }
    }
    // Released only after the source is gone, because the callback uses state.error while it
    // lives.
    zip_error_fini(&error);
    zip_error_fini(&state.error);
    return opened;
}

}  // namespace

bool holds_zip_archive(platform::File& file) {
    // The callback resets errno, so the caller's value is put back afterwards.
    const int saved_errno = errno;
    // The signature alone would not do, as another file may begin with the same bytes.
    const bool archive = starts_with_zip_signature(file) && opens_as_archive(file);
    errno = saved_errno;
    return archive;
}

void refuse_zip_archive(platform::File& file, const std::string& shown) {
    if (holds_zip_archive(file))
        packet::fail(shown + " is a zip archive; name a packet in it as ARCHIVE:ENTRY", 255,
                     packet::FailureKind::not_a_packet);
}

}  // namespace archive
