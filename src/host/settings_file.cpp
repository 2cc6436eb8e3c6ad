// NETLOUPE.CFG's record, field by field, little-endian:
//   0  2   swap_types     bit set
//   2  2   buffer_lines   signed
//   4  81  swap_dir       NUL-terminated text
//   85 81  reserved       kept as found
#include <cstring>

#include "host/config.h"
#include "packet/little_endian.h"

namespace host {

namespace {

constexpr std::size_t kSwapTypesAt = 0;
constexpr std::size_t kBufferLinesAt = 2;
constexpr std::size_t kSwapDirAt = 4;
constexpr std::size_t kReservedAt = kSwapDirAt + kSwapDirSize;
static_assert(kReservedAt + kReservedSize == kSettingsSize);

}  // namespace

void decode_settings(const std::uint8_t* bytes, ProgramSettings& out) {
    out.swap_types = packet::get_u16(bytes + kSwapTypesAt);
    out.buffer_lines = packet::get_i16(bytes + kBufferLinesAt);
    std::memcpy(out.swap_dir, bytes + kSwapDirAt, kSwapDirSize);
    // A file without a terminator in the field must not run into the next one.
    out.swap_dir[kSwapDirSize - 1] = '\0';
    std::memcpy(out.reserved, bytes + kReservedAt, kReservedSize);
}

void encode_settings(const ProgramSettings& in, std::uint8_t* bytes) {
    packet::put_u16(bytes + kSwapTypesAt, in.swap_types);
    packet::put_i16(bytes + kBufferLinesAt, in.buffer_lines);
    std::memcpy(bytes + kSwapDirAt, in.swap_dir, kSwapDirSize);
    std::memcpy(bytes + kReservedAt, in.reserved, kReservedSize);
}

}  // namespace host
