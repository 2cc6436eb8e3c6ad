// Writes the fuzz targets' seed corpora: small, well-formed inputs of each
// format, built here from the formats, and a few damaged ones.
//
//   make_fuzz_seeds DIR     writes DIR/<target>/seed-N for every target
#include <zip.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "support/packet_builder.h"

namespace fs = std::filesystem;

namespace {

// Numbers restart at 0 for every target in each run, so a rerun rewrites the same seed-N files,
// and the order of the add calls decides which input gets which number.
class SeedWriter {
public:
    explicit SeedWriter(fs::path root) : root_(std::move(root)) {}

    void add(const std::string& target, const Bytes& bytes) {
        const fs::path dir = root_ / target;
        fs::create_directories(dir);
        // The map's operator[] starts a target not seen before at 0, and the post-increment leaves
        // the next free number behind.
        const fs::path file = dir / ("seed-" + std::to_string(counts_[target]++));
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void add(const std::string& target, const std::string& text) { add(target, Bytes(text.begin(), text.end())); }

private:
    fs::path root_;
    std::map<std::string, int> counts_;
};

// The left side is taken by value, so a short prefix such as Bytes{0x5A} can be extended while a
// named operand like paging keeps its contents for the next packet.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Message texts as hosts carry them: colour codes (byte 3 and a code), ANSI
// sequences, control characters, long lines, code page 437 graphics.
std::vector<std::string> message_texts() {
    // A hex escape takes every hex digit that follows, so the literals are split: "\x031C" would
    // be read as one number, not as byte 3 and "1C". The last two texts end in the middle of a
    // colour code and of an ANSI sequence.
    return {
        "Hello there,\r\nthis is a plain message.\r\n\r\n-- SYSOP\r\n",
        "\x03" "1Cyan \x03" "2yellow \x03" "0grey\r\n\x03" "Uwhite on \x03" "Ablue\r\n",
        "\x1b[2J\x1b[1;33mBright yellow\x1b[0m\r\n\x1b[5;10HPlaced\x1b[s\x1b[10C\x1b[u\x1b[K\r\n",
        "\x1b[7mreverse\x1b[0;44;37m on blue\x1b[1A\x1b[3B\x1b[2D\tTab\tstops\x08\x08!\r\n",
        std::string(300, 'x') + "\r\n" + std::string(81, '-') + "\n\n\n",
        "\xc9\xcd\xcd\xbb\r\n\xba\xb0\xb1\xba\r\n\xc8\xcd\xcd\xbc\r\n\x0c" "after form feed\r\n",
        "\x1b[12;40f\x1b[=7h\x1b]0;title\x07\x1b[?25l\x1b" "c\x1b[6n\r\n",
        std::string("\x03", 1),
        "\x1b[",
    };
}

void packet_seeds(SeedWriter& seeds) {
    const std::vector<std::string> texts = message_texts();

    PacketBuilder plain;
    for (std::size_t i = 0; i < texts.size(); ++i)
        plain.add({.from_user = static_cast<std::uint32_t>(i), .to_user = 7, .from_net = 1, .to_net = 2,
                   .posted_time = 820'000'000, .title = "Message " + std::to_string(i), .text = texts[i]});

    PacketBuilder varied;
    varied.add({.subtype = 105, .title = "Title only", .from_node = "12", .text = ""});
    varied.add({.file_size = 1234, .file_name = "ATTACH.ZIP", .flags = 0x2000, .subtype = 108,
                .distribution = {1, 2, 3, 40000}, .text = "Ping\r\n"});
    varied.add({.flags = 0x0200, .distribution = {5}, .date_text = std::string(40, 'D'),
                .title = std::string(64, 'T'), .from_name = std::string(40, 'F'), .from_node = std::string(80, 'N'),
                .to_name = std::string(40, 'R'), .to_node = std::string(80, 'M'), .text = texts[1]});

    // A copy, so that plain stays undamaged for its own seeds. The added record claims 4000 bytes
    // of text but brings 11.
    PacketBuilder damaged = plain;
    damaged.add({.text = "claims more", .text_length = 4000});
    PacketBuilder wrong_list;
    // The count says 60000 entries while the list holds one, so a reader that goes by the count
    // runs past the end of the data.
    wrong_list.add({.distribution = {1}, .dist_count = 60000});
    PacketBuilder trailing = varied;
    trailing.add_raw(Bytes(40, 0xFF));

    // A record cut inside its address block.
    PacketBuilder cut;
    Bytes cut_bytes = varied.bytes();
    // The cut falls five bytes before the second record's text, which leaves the first record
    // whole. It needs varied to hold at least two records.
    cut_bytes.resize(varied.records()[1].text_start - 5);
    cut.add_raw(cut_bytes);

    // The viewer's input leads with its keys: a count, then indexes into its
    // table of keys (Enter, the arrows, Home, End, the pages, Del, help...).
    const Bytes paging = {12, 0, 0, 4, 2, 9, 14, 13, 8, 6, 5, 7, 3};
    // The leading 6 must equal the number of indexes after it, as the 12 does in paging. Otherwise
    // packet bytes are taken for keys, or keys for packet bytes.
    const Bytes marking = {6, 9, 0, 9, 1, 9, 0};
    for (const PacketBuilder* p : {&plain, &varied, &damaged, &wrong_list, &trailing, &cut}) {
        seeds.add("packet_scan", p->bytes());
        seeds.add("packet_summary", p->bytes());
        seeds.add("packet_save", Bytes{0x00} + p->bytes());
        // The save target reads the first byte as deleted marks, bit i % 8 for message i. 0x5A is
        // 01011010 in binary, so messages 1, 3, 4 and 6 are deleted; in plain, message 8 falls on
        // bit 0 again and is kept. The 0x00 seed keeps everything.
        seeds.add("packet_save", Bytes{0x5A} + p->bytes());
        seeds.add("viewer", paging + p->bytes());
        seeds.add("viewer", marking + p->bytes());
    }
}

void config_seeds(SeedWriter& seeds) {
    // SYSPATHS.CFG: the home folder at 0 and the networks' folder at 80, each a
    // 40-byte field, NUL-ended or blank-padded, in a 360-byte record.
    Bytes sys(360, 0);
    const std::string home = "C:\\VBBS", net = "C:\\VBBS\\NET";
    std::copy(home.begin(), home.end(), sys.begin());
    std::copy(net.begin(), net.end(), sys.begin() + 80);
    seeds.add("syspaths", sys);
    Bytes padded(360, ' ');
    std::copy(home.begin(), home.end(), padded.begin());
    seeds.add("syspaths", padded);
    // Ten of the eleven characters of the networks' folder remain, so the file ends inside that
    // field, before any NUL.
    seeds.add("syspaths", Bytes(sys.begin(), sys.begin() + 90));

    // NETLOUPE.CFG: swap types, buffer lines, the swap folder, reserved bytes.
    Bytes settings(166, 0);
    settings[0] = 0x07;
    settings[2] = 200;
    const std::string swap = "C:\\TEMP";
    std::copy(swap.begin(), swap.end(), settings.begin() + 4);
    // Each reserved byte holds its own offset, so one that is lost or moved on the way through
    // reading and encoding shows up.
    for (std::size_t i = 85; i < 166; ++i) settings[i] = static_cast<std::uint8_t>(i);
    seeds.add("settings", settings);
    Bytes unterminated = settings;
    // Bytes 4 to 84 are the whole swap folder field, which leaves no NUL in it; the reader has to
    // end the text itself.
    std::fill(unterminated.begin() + 4, unterminated.begin() + 85, 'S');
    seeds.add("settings", unterminated);
    // One byte short of the 166 the settings reader insists on, so this seed takes the refusal
    // path.
    seeds.add("settings", Bytes(settings.begin(), settings.begin() + 165));

    // NET.0: 16-byte records, the board's node number there and the encoded name.
    auto encode = [](std::uint8_t b) { return static_cast<std::uint8_t>((b ^ 0x93) + 22); };
    Bytes nets;
    for (const std::string name : {"WWIVnet", "FIDOish", "TWELVE_CHARS"}) {
        Bytes record(16, 0);
        record[0] = 1;
        // Short names are padded with encoded blanks, not zeros. The sum in encode wraps at 256:
        // 'W' (0x57) gives 0xC4 + 22 = 0xDA, while 'i' (0x69) gives 0xFA + 22 = 272, stored as
        // 0x10. The third name fills all 12 places and has no padding.
        for (std::size_t i = 0; i < 12; ++i)
            record[4 + i] = encode(i < name.size() ? static_cast<std::uint8_t>(name[i]) : ' ');
        nets = nets + record;
    }
    seeds.add("networks", nets);
    // One whole record and four bytes of the next, which must count as a single network.
    seeds.add("networks", Bytes(nets.begin(), nets.begin() + 20));
}

// The host's network files: NET.x as a DOS text, STATUS.NET's 42-byte records.
void network_seeds(SeedWriter& seeds) {
    // Besides the plain lines there are repeated keys, a lower-case key with a blank and a
    // negative number, and a number too large for 32 bits.
    seeds.add("net_settings", "; settings\r\nNETNAME=WWIVnet\r\nNODE=1\r\nNETDIR=C:\\VBBS\\NET1\r\n"
                              "SERVER=12\r\nCLIENT=345\r\nclient= -7\r\nSERVER=99999999999\r\n");
    seeds.add("net_settings", "NETDIR=" + std::string(200, 'D') + "\nSERVER=1\n" + std::string(100, 'x') +
                                  "SERVER=2\n");
    seeds.add("net_settings", "SERVER=1\r\nNETDIR=\r\n");
    // Lines ended by a carriage return alone, with no line feed anywhere.
    seeds.add("net_settings", "NETDIR=C:\\N\rSERVER=3\r");

    Bytes status;
    // Node 12 comes twice, since the loader must give a node the figures of its first record.
    for (std::uint32_t node : {12u, 345u, 12u, 7u}) {
        Bytes record(42, 0);
        for (int b = 0; b < 4; ++b) {
            // Numbers are stored low byte first: 345 is 0x159 and becomes 59 01 00 00. The totals,
            // three and five times the node number, differ from it and from each other, so swapped
            // fields are noticed.
            record[b] = static_cast<std::uint8_t>(node >> (8 * b));
            record[4 + b] = static_cast<std::uint8_t>((node * 3) >> (8 * b));
            record[8 + b] = static_cast<std::uint8_t>((node * 5) >> (8 * b));
        }
        const std::string date = node == 7 ? "9601  " : "960115";
        std::copy(date.begin(), date.end(), record.begin() + 20);
        status = status + record;
    }
    seeds.add("node_status", Bytes{0} + status);
    // The target takes the leading byte modulo 4 as the number of extra nodes to ask for that have
    // no record, here two.
    seeds.add("node_status", Bytes{2} + status);
    // 50 bytes are one whole 42-byte record and eight bytes of a second.
    seeds.add("node_status", Bytes{1} + Bytes(status.begin(), status.begin() + 50));
}

void screen_seeds(SeedWriter& seeds) {
    for (const std::string& text : message_texts()) {
        // For the screen writer the low two bits choose the screen size and bit 2 turns colour
        // codes on: 0x00 is 80x25 without them, 0x04 the same with them, 0x06 132x43 with them.
        // The second byte is the left margin.
        for (std::uint8_t mode : {0x00, 0x04, 0x06}) {
            seeds.add("screen_writer", Bytes{mode, 0} + bytes_of(text));
            seeds.add("text_renderer", Bytes{mode, 30} + bytes_of(text));
        }
        seeds.add("screen_writer", Bytes{0x05, 20} + bytes_of(text));
        seeds.add("text_renderer", Bytes{0x03, 0} + bytes_of(text));
    }
}

// The key decoder's input: chunks of a control byte (length - 1 in the low
// bits, pause in the high bits) and the bytes.
Bytes key_chunk(const std::string& bytes, int pause_steps) {
    // Only 1 to 16 bytes fit a chunk, and 0 to 15 pause steps. A longer text would spill into the
    // pause bits, and an empty one would set them all. Three bytes after one step give 0x12.
    Bytes out{static_cast<std::uint8_t>((pause_steps << 4) | (bytes.size() - 1))};
    return out + bytes_of(bytes);
}

void key_seeds(SeedWriter& seeds) {
    const std::vector<std::string> keys = {
        "\x1b[A", "\x1bOB", "\x1b[1;5D", "\x1b[3~", "\x1b[5~", "\x1b[[A", "\x1bOP", "\x1b[15;2~",
        "\x1b[2$", "\x1bx", "\x1b\x1b", "\xc3\xa9", "\xe2\x96\x91", "\x7f", "\r", "\n", std::string(1, '\0'),
        "\x1b[?1;2c", "\x1b[M !!", "\x1b", "a", "\x1bOj",
        // Mouse reports: SGR press, release, wheel, a move, the old X10 form
        // with bytes above 127, and broken ones.
        "\x1b[<0;12;5M", "\x1b[<0;12;5m", "\x1b[<65;1;1M", "\x1b[<35;80;25M", "\x1b[M\x22\xff\x80",
        "\x1b[<0;;5M", "\x1b[<0;1;1;1M", "\x1b[<131;2;2M",
    };
    Bytes all;
    for (const std::string& key : keys) {
        seeds.add("key_decoder", key_chunk(key, 0));
        all = all + key_chunk(key, 1);
    }
    seeds.add("key_decoder", all);
    // A sequence split over two reads, and a lone Esc followed later by '['.
    seeds.add("key_decoder", key_chunk("\x1b[1;", 0) + key_chunk("5C", 1));
    seeds.add("key_decoder", key_chunk("\x1b", 0) + key_chunk("[A", 15));
    // A mouse report split over reads, and one too long for any report.
    seeds.add("key_decoder", key_chunk("\x1b[<0;1", 0) + key_chunk("2;5", 1) + key_chunk("Mq", 1));
    seeds.add("key_decoder", key_chunk("\x1b[<0;", 0) + key_chunk(std::string(16, '1'), 0) +
                                 key_chunk(std::string(16, '2'), 0) + key_chunk(";5Mz", 0));
}

// A zip archive built by libzip from entries of name and content.
Bytes zip_bytes(const fs::path& scratch, const std::vector<std::pair<std::string, std::string>>& entries,
                bool compress) {
    const fs::path path = scratch / "seed.zip";
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return {};
    for (const auto& [name, content] : entries) {
        // libzip does not copy the buffer and reads it only in zip_close, so entries must stay
        // alive and unchanged until then. The final 0 keeps libzip from freeing it.
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        const zip_int64_t index = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW);
        // A fixed time keeps the clock out of the archive, so the seeds do not change from run to
        // run.
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), 820'000'000, 0);
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE,
                                 0);
    }
    // The archive is written here, not earlier. A failed close leaves the handle open, so it has
    // to be discarded to release it.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return {};
    }
    // libzip writes no file for an archive without entries. The stream then fails to open and the
    // result is empty, and the remove below finds nothing, which is not an error.
    std::ifstream in(path, std::ios::binary);
    Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    fs::remove(path);
    return bytes;
}

void zip_seeds(SeedWriter& seeds, const fs::path& scratch) {
    PacketBuilder packet;
    packet.add({.text = "zipped\r\n"});
    const std::string packet_text(packet.bytes().begin(), packet.bytes().end());
    const std::vector<std::vector<std::pair<std::string, std::string>>> archives = {
        {{"P0000001.001", packet_text}},
        {{"OTHER.TXT", "other"}, {"DIR/P0000001.001", packet_text}, {"DIR/", ""}},
        {{"p0000001.001", "lower"}, {"DEMO.PKT", packet_text}, {"../ESCAPE", "out"}},
        {},
    };
    for (std::size_t i = 0; i < archives.size(); ++i)
        for (bool compress : {true, false}) {
            const Bytes archive = zip_bytes(scratch, archives[i], compress);
            seeds.add("zip_entries", Bytes{static_cast<std::uint8_t>(i)} + archive);
            seeds.add("zip_walk", archive);
            // A node's archive named where a packet belongs: the store must tell it and refuse it.
            seeds.add("packet_scan", archive);
            seeds.add("packet_summary", archive);
        }
    // A node's archive: its packets (P, and a letter in lower case), one it skips, another node's.
    seeds.add("zip_walk", zip_bytes(scratch,
                                    {{"P0000000.001", packet_text}, {"b0000000.001", packet_text},
                                     {"X0000000.001", "skipped"}, {"P0000000.002", "other node"},
                                     {"P0000000001", "no dot"}},
                                    true));
    seeds.add("zip_entries", Bytes{0} + bytes_of("PK\x05\x06" + std::string(18, '\0')));
    seeds.add("packet_scan", bytes_of("PK\x05\x06" + std::string(18, '\0')));

    // A node's archive named where a packet is expected: the packet readers
    // must take its local headers, deflated data and directory for records
    // and stay within the bytes.
    for (bool compress : {true, false}) {
        const Bytes archive =
            zip_bytes(scratch, {{"A0000000.001", packet_text}, {"B0000000.001", packet_text}}, compress);
        seeds.add("packet_scan", archive);
        seeds.add("packet_summary", archive);
    }
    seeds.add("packet_scan", zip_bytes(scratch, {}, true));
    seeds.add("packet_summary", zip_bytes(scratch, {}, true));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    // The folder must exist before zip_seeds runs, because root is also where the temporary
    // seed.zip is written.
    fs::create_directories(root);
    SeedWriter seeds(root);
    packet_seeds(seeds);
    config_seeds(seeds);
    network_seeds(seeds);
    screen_seeds(seeds);
    key_seeds(seeds);
    zip_seeds(seeds, root);
    return 0;
}
