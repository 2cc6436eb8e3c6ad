// The records of a zip archive as the node archives hold them: the sizes and
// signatures that both the program's own walk of an archive and the
// archivers' splicing of one read.
#pragma once

#include <cstddef>
#include <cstdint>

namespace archive::zip_format {

constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xFFFF;
constexpr std::uint32_t kLocalSignature = 0x04034B50;     // "PK\3\4"
constexpr std::uint32_t kCentralSignature = 0x02014B50;   // "PK\1\2"
constexpr std::uint32_t kEndSignature = 0x06054B50;       // "PK\5\6"
constexpr std::uint16_t kHasDataDescriptor = 1 << 3;      // general purpose flag bit 3
constexpr std::uint32_t kZip64Marker = 0xFFFFFFFF;        // a field that lives in the zip64 records
constexpr std::size_t kLocalOffsetField = 42;             // in a central record

}  // namespace archive::zip_format
