/*
 * Computes a packet's size and CRC-32 in one pass over its bytes, through a caller's read function
 * or from a file whose size is taken before reading and compared again afterwards.
 */
#include "packet/packet_identity.h"

#include <zlib.h>

#include <algorithm>

#include <vector>

#include "platform/files/files.h"

namespace packet {

std::optional<PacketIdentity> identity_of_bytes(std::int64_t size, const ReadAt& read_at) {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    std::vector<unsigned char> piece(kPiece);
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // The CRC is carried from piece to piece, so the piece size does not affect the result; a size
    // of 0 reads nothing and keeps the starting value.
    for (std::int64_t done = 0; done < size;) {
        // 2.5 MiB is read as 1, 1 and 0.5 MiB.
        const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(size - done, kPiece));
        if (read_at(done, piece.data(), want) != want) return std::nullopt;
        crc = ::crc32(crc, piece.data(), static_cast<uInt>(want));
        done += static_cast<std::int64_t>(want);
    }
    return PacketIdentity{size, static_cast<std::uint32_t>(crc)};
}

std::optional<PacketIdentity> identity_of_file(const std::string& path) {
    platform::File file;
    if (!file.open(path, platform::File::Mode::read)) return std::nullopt;
    const std::optional<platform::FileStamp> stamp = file.stamp();
    if (!stamp) return std::nullopt;
    std::optional<PacketIdentity> identity = identity_of_bytes(
        stamp->size, [&file](std::int64_t offset, void* buffer, std::size_t n) { return file.read_at(offset, buffer, n); });
    // A file still growing is not the one measured.
    if (identity && file.length() != stamp->size) return std::nullopt;
    return identity;
}

}  // namespace packet
