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
// The 64-bit extension: a locator just before the end record points to a
// larger end record; a central record's extra field of this id holds the
// 64-bit sizes and offset of the fields that hold kZip64Marker.
constexpr std::size_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndRecordSize = 56;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064B50;   // "PK\6\7"
constexpr std::uint32_t kZip64EndSignature = 0x06064B50;       // "PK\6\6"
constexpr std::uint16_t kZip64ExtraId = 0x0001;

}  // namespace archive::zip_format
