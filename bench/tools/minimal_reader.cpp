// minimal_reader: the reference the whole-process comparison measures the
// scan and the header search against. It reads a packet record by record
// with two positioned reads each (the 62-byte header, then the address block
// after the distribution list) and steps over the texts, comparing the
// recipient's name with a string as a search would.
//
//   minimal_reader PACKET [NAME]
//
// Prints the number of records and how many have NAME in their To-name.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::size_t kHeaderSize = 62;
constexpr std::size_t kAddressBlockMax = 350;

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::int32_t i32(const std::uint8_t* p) {
    return static_cast<std::int32_t>(p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: minimal_reader PACKET [NAME]\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    const char* name = argc > 2 ? argv[2] : "";
    const off_t end = lseek(fd, 0, SEEK_END);
    off_t at = 0;
    long records = 0, matches = 0;
    std::uint8_t header[kHeaderSize];
    std::uint8_t block[kAddressBlockMax + 1];
    while (pread(fd, header, kHeaderSize, at) == static_cast<ssize_t>(kHeaderSize)) {
        const off_t list = at + static_cast<off_t>(kHeaderSize) + static_cast<off_t>(u16(header + 54)) * 4;
        const ssize_t got = pread(fd, block, kAddressBlockMax, list < end ? list : end);
        const std::size_t n = got > 0 ? static_cast<std::size_t>(got) : 0;
        block[n] = 0;
        // Date, title, from name, from node, to name, to node (105: title and from node).
        const bool title_only = i32(header + 50) == 105;
        std::size_t pos = 0;
        const char* to_name = "";
        for (int s = 0; s < (title_only ? 2 : 6) && pos <= n; ++s) {
            const char* text = reinterpret_cast<const char*>(block + pos);
            if (s == 4) to_name = text;
            pos += std::strlen(text) + 1;
        }
        if (*name != '\0' && strcasestr(to_name, name) != nullptr) ++matches;
        ++records;
        at = list + static_cast<off_t>(pos > n ? n : pos) + u16(header + 58);
    }
    std::printf("%ld records, %ld matches\n", records, matches);
    close(fd);
    return 0;
}
