/*
 * Plays keyboard and screen from memory. The add functions queue scripted key bytes in `bytes_`,
 * and read_key_byte takes them off the front in the same order. The screen is `cells_`, two bytes
 * a cell, row after row; line, picture and text build on one another to give it as UTF-8.
 */
#include "platform/headless_console.h"

#include "platform/cp437.h"

namespace platform {

HeadlessConsole::HeadlessConsole(int columns, int rows) { allocate(columns, rows); }

// A negative code stands for a two-byte key: -72 queues 0 and then 72, so its reader must call
// read_key_byte twice.
void HeadlessConsole::add_key(int key_code) {
    if (key_code < 0) {
        bytes_.push_back(0);
        bytes_.push_back(static_cast<std::uint8_t>(-key_code));
    } else {
        bytes_.push_back(static_cast<std::uint8_t>(key_code));
    }
}

void HeadlessConsole::add_keys(std::initializer_list<int> key_codes) {
    for (int k : key_codes) add_key(k);
}

void HeadlessConsole::add_text(const std::string& typed) {
    for (unsigned char c : typed) bytes_.push_back(c);
}

// An empty queue throws instead of waiting, since no more keys could come while the caller is
// blocked here.
std::uint8_t HeadlessConsole::read_key_byte() {
    if (bytes_.empty()) throw KeyScriptExhausted();
    std::uint8_t b = bytes_.front();
    bytes_.pop_front();
    return b;
}

std::string HeadlessConsole::line(int row) const {
    std::string out;
    for (int c = 0; c < columns_; ++c) out += cp437_to_utf8(char_at(c, row));
    return out;
}

std::vector<std::string> HeadlessConsole::picture() const {
    std::vector<std::string> rows;
    for (int r = 0; r < rows_; ++r) {
        std::string s = line(r);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        rows.push_back(s);
    }
    return rows;
}

std::string HeadlessConsole::text() const {
    std::string out;
    for (const auto& row : picture()) {
        out += row;
        out += '\n';
    }
    return out;
}

// The character byte comes first and its attribute second; column and row are not checked against
// the size.
std::uint8_t HeadlessConsole::char_at(int column, int row) const {
    return cells_[(static_cast<std::size_t>(row) * columns_ + column) * 2];
}

std::uint8_t HeadlessConsole::attr_at(int column, int row) const {
    return cells_[(static_cast<std::size_t>(row) * columns_ + column) * 2 + 1];
}

void HeadlessConsole::fill_pattern() {
    for (int r = 0; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) {
            std::size_t i = (static_cast<std::size_t>(r) * columns_ + c) * 2;
            cells_[i] = static_cast<std::uint8_t>('a' + (r + c) % 26);
            cells_[i + 1] = static_cast<std::uint8_t>((r * 7 + c) & 0x7F);
        }
}

}  // namespace platform
