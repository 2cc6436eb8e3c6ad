// NET.x is a DOS text file, read in pieces of at most 79 characters: the
// rest of a longer line is tested as a piece of its own. Only a NETDIR= value
// is taken whole, since a path cut short would name another directory.
#include "host/network_settings.h"

#include <string_view>

#include "packet/failure.h"
#include "platform/files/files.h"
#include "platform/system/ascii_case.h"

namespace host {

namespace {

constexpr std::size_t kPieceLength = 79;
constexpr std::size_t kKeyLength = 7;

// The file's bytes as a DOS text stream gives them: CR LF (and a CR at the
// very end) arrive as the line end alone, and a Ctrl-Z ends the text, as DOS
// editors and COPY mark a text file's end with one.
class TextReader {
public:
    explicit TextReader(platform::File& file) : file_(file) {}

    // The next character, or -1 at the end of the file.
    int get() {
        int c = raw();
        if (c == kEndOfText) return end_text();
        if (c == '\r') {
            const int next = raw();
            if (next == '\n' || next == -1) return next;
            if (next == kEndOfText) return end_text();
            pushed_ = next;
        }
        return c;
    }

private:
    int end_text() {
        ended_ = true;
        return -1;
    }

    int raw() {
        if (ended_) return -1;
        if (pushed_ != kNone) {
            const int c = pushed_;
            pushed_ = kNone;
            return c;
        }
        if (at_ == filled_) {
            filled_ = file_.read(buffer_, sizeof buffer_);
            at_ = 0;
            if (filled_ == 0) return -1;
        }
        return static_cast<unsigned char>(buffer_[at_++]);
    }

    static constexpr int kNone = -2;
    static constexpr int kEndOfText = 0x1A;   // Ctrl-Z
    bool ended_ = false;
    platform::File& file_;
    char buffer_[4096];
    std::size_t at_ = 0, filled_ = 0;
    int pushed_ = kNone;
};

bool has_key(std::string_view piece, std::string_view key) {
    return piece.size() >= kKeyLength && platform::equal_ignoring_case(piece.substr(0, kKeyLength), key);
}

}  // namespace

std::uint32_t parse_node_number(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    std::uint32_t value = 0;   // unsigned, so that long digit runs wrap instead of overflowing
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    return negative ? 0u - value : value;
}

std::string packet_dir_file(const NetworkSettings& settings, const std::string& name) {
    return settings.packet_dir + "\\" + name;
}

NetworkSettings load_network_settings(std::int16_t network, const std::string& net_dir) {
    const std::string path = net_dir + "\\NET." + std::to_string(network);
    platform::File file;
    if (!file.open(path, platform::File::Mode::read))
        packet::fail("Can't access " + path);

    NetworkSettings settings;
    TextReader reader(file);
    std::string piece;
    bool at_end = false;
    while (!at_end) {
        // One piece: up to its line end, or 79 characters.
        piece.clear();
        bool line_ended = false;
        int c = 0;
        while (piece.size() < kPieceLength) {
            c = reader.get();
            if (c == -1) {
                at_end = true;
                break;
            }
            if (c == '\n') {
                line_ended = true;
                break;
            }
            piece += static_cast<char>(c);
        }
        if (piece.empty() && at_end) break;

        if (has_key(piece, "NETDIR=")) {
            // The rest of a long line belongs to the path.
            while (!line_ended && !at_end) {
                c = reader.get();
                if (c == -1) at_end = true;
                else if (c == '\n') line_ended = true;
                else piece += static_cast<char>(c);
            }
            settings.packet_dir = piece.substr(kKeyLength);
        } else if (has_key(piece, "SERVER=") || has_key(piece, "CLIENT=")) {
            if (settings.node_numbers.size() < kMaxNodes) {
                settings.node_numbers.push_back(parse_node_number(piece.substr(kKeyLength)));
                settings.node_roles.push_back(has_key(piece, "SERVER=") ? "SERVER" : "CLIENT");
            }
        }
    }
    file.close();

    if (settings.packet_dir.empty()) packet::fail("Bad config info - check RUVEVUV");
    return settings;
}

}  // namespace host
