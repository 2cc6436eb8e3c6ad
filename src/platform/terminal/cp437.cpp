#include "platform/terminal/cp437.h"

#include <array>
#include <unordered_map>

namespace platform {

namespace {

// Indexed by the byte itself, so the order of the entries is the mapping: 0x81 gives U+00FC. Bytes
// 0x00 and 0xFF both hold U+0020.
constexpr char32_t kGlyphs[256] = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
};


// Built on the first call and kept until the program ends, so references to its strings stay valid
// between calls.
const std::array<std::string, 256>& utf8_table() {
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        for (int i = 0; i < 256; ++i) t[i] = encode_utf8(kGlyphs[i]);
        return t;
    }();
    return table;
}

}  // namespace

// Cuts groups of six bits from the low end, the lead byte taking what is left: U+2551 becomes E2
// 95 91.
std::string encode_utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

char32_t cp437_to_unicode(std::uint8_t byte) { return kGlyphs[byte]; }

const std::string& cp437_to_utf8(std::uint8_t byte) { return utf8_table()[byte]; }

void append_cp437_as_utf8(std::string& out, std::string_view text) {
    const std::array<std::string, 256>& table = utf8_table();
    std::size_t i = 0;
    while (i < text.size()) {
        // Printable ASCII is its own glyph: copied a run at a time.
        std::size_t run = i;
        while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F) ++run;
        out.append(text.data() + i, run - i);
        // Takes one byte outside the run, so the loop advances even when the run is empty. The
        // cast keeps a byte such as 0xB3 from becoming a negative index where char is signed.
        if (run < text.size()) out += table[static_cast<std::uint8_t>(text[run++])];
        i = run;
    }
}

std::string cp437_text_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    append_cp437_as_utf8(out, text);
    return out;
}

char cp437_to_ascii(std::uint8_t byte) {
    if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
    // These bytes are settled before the ranges below, since 0xBA, 0xC4 and 0xCD lie within
    // 0xB4-0xDA and would come out as '+'.
    switch (byte) {
        case 0xB3: case 0xBA: return '|';
        case 0xC4: case 0xCD: return '-';
        case 0xB0: return ':';
        case 0xB1: case 0xB2: case 0xDB: return '#';
        case 0x00: case 0xFF: return ' ';
        default: break;
    }
    if (byte >= 0xB4 && byte <= 0xDA) return '+';   // corners, tees, crosses
    if (byte >= 0xDC && byte <= 0xDF) return '#';   // half blocks
    return '?';
}

// Code points below 0x80 are returned as they are, control characters included. The map leaves out
// 0xFF, whose glyph is a blank, and the graphic glyphs of 0x01-0x1F and 0x7F, so U+263A gives -1
// although byte 0x01 shows it.
int unicode_to_cp437(char32_t code_point) {
    static const std::unordered_map<char32_t, int> reverse = [] {
        std::unordered_map<char32_t, int> m;
        // Printable ASCII maps to itself; glyphs 0x80-0xFE by the table.
        for (int i = 0x80; i < 0xFF; ++i) m.emplace(kGlyphs[i], i);
        return m;
    }();
    if (code_point < 0x80) return static_cast<int>(code_point);
    auto it = reverse.find(code_point);
    return it == reverse.end() ? -1 : it->second;
}

// `at` must be below the size of the text, since the lead byte is read before the length is
// tested.
std::optional<Utf8Character> utf8_character_at(std::string_view utf8, std::size_t at) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    int more = 0;
    char32_t code = lead;
    if (lead >= 0xF5) return std::nullopt;
    // Lead bytes 0xC0 and 0xC1 are refused along with stray continuation bytes: they could only
    // begin overlong two-byte forms, so the overlong check after the loop needs to cover three and
    // four bytes alone.
    if (lead >= 0xF0) more = 3, code = lead & 0x07;
    else if (lead >= 0xE0) more = 2, code = lead & 0x0F;
    else if (lead >= 0xC2) more = 1, code = lead & 0x1F;
    else if (lead >= 0x80) return std::nullopt;
    // The index of the last byte must lie inside the text: E2 95 alone would need index 2 of a
    // text of size 2.
    if (at + static_cast<std::size_t>(more) >= utf8.size() && more > 0) return std::nullopt;
    for (int k = 1; k <= more; ++k) {
        const auto next = static_cast<unsigned char>(utf8[at + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) return std::nullopt;
        // For E2 95 91 the code starts as 2, grows to 0x95 and ends as 0x2551.
        code = code << 6 | (next & 0x3F);
    }
    // Overlong forms and surrogates are no UTF-8.
    if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
        (code >= 0xD800 && code < 0xE000))
        return std::nullopt;
    return Utf8Character{code, 1 + static_cast<std::size_t>(more)};
}

// All or nothing: one character without a byte discards what was converted before it. An empty
// text gives an empty string, not nothing.
std::optional<std::string> utf8_text_to_cp437(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<Utf8Character> character = utf8_character_at(utf8, i);
        if (!character) return std::nullopt;
        const int byte = unicode_to_cp437(character->code_point);
        if (byte < 0) return std::nullopt;
        out += static_cast<char>(byte);
        i += character->length;
    }
    return out;
}

}  // namespace platform
