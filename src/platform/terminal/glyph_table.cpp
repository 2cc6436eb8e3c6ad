#include "platform/terminal/glyph_table.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstring>

#include "platform/terminal/cp437.h"

namespace platform {

namespace {

// The C locale's character set, as glibc names it.
constexpr const char* kAscii = "ANSI_X3.4-1968";

GlyphTable ascii_glyphs() {
    GlyphTable table;
    for (int b = 0; b < 256; ++b) table[static_cast<std::size_t>(b)] = std::string(1, cp437_to_ascii(static_cast<std::uint8_t>(b)));
    return table;
}

bool printable(char32_t c) { return c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0); }

// An 8-bit terminal reads a lone byte 0x80-0x9F as a C1 control (0x9B is CSI),
// even where the set gives it a character (CP1252's euro sign).
bool c1_byte(char byte) {
    const auto b = static_cast<unsigned char>(byte);
    return b >= 0x80 && b < 0xA0;
}

// One conversion, from its initial state; false when iconv fails (no such
// character and no transliteration) or the output has no room.
bool convert(iconv_t cd, const std::string& in, std::string& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char buffer[32];
    char* from = const_cast<char*>(in.data());
    std::size_t from_left = in.size();
    char* to = buffer;
    std::size_t to_left = sizeof buffer;
    if (iconv(cd, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1)) return false;
    if (iconv(cd, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) return false;
    out.assign(buffer, static_cast<std::size_t>(to - buffer));
    return true;
}

// The code point of one byte of the set, or 0 when the byte alone is not a
// character (the lead byte of a longer one).
char32_t code_point_of(iconv_t back, char byte) {
    std::string out;
    if (!convert(back, std::string(1, byte), out) || out.size() != 4) return 0;
    const auto u = [&out](int i) { return static_cast<char32_t>(static_cast<unsigned char>(out[static_cast<std::size_t>(i)])); };
    return u(0) | u(1) << 8 | u(2) << 16 | u(3) << 24;
}

// The one byte that shows the glyph, or nothing. A cell holds one character:
// of a longer transliteration the first stands for it (ü as "ue" shows u, ß
// as "ss" s), except a number's ("1/2" for ½ would read as 1).
std::string charset_glyph(iconv_t to, iconv_t back, std::uint8_t byte) {
    std::string out;
    if (!convert(to, encode_utf8(cp437_to_unicode(byte)), out)) return {};
    const std::size_t first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::size_t last = out.find_last_not_of(' ');
    if (last > first && out[first] >= '0' && out[first] <= '9') return {};
    if (c1_byte(out[first])) return {};
    const char32_t c = code_point_of(back, out[first]);
    return printable(c) ? std::string(1, out[first]) : std::string();
}

GlyphTable charset_glyphs(const std::string& charset) {
    GlyphTable table = ascii_glyphs();
    // Transliterations follow the user's locale (LC_CTYPE), not the program's;
    // the C locale's own are few (not even ü to u), so plain ASCII takes those
    // of C.UTF-8.
    locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    if (user != static_cast<locale_t>(0) && std::strcmp(nl_langinfo_l(CODESET, user), kAscii) == 0) {
        if (const locale_t richer = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
            richer != static_cast<locale_t>(0)) {
            freelocale(user);
            user = richer;
        }
    }
    const locale_t previous = user != static_cast<locale_t>(0) ? uselocale(user) : static_cast<locale_t>(0);
    const iconv_t to = iconv_open((charset + "//TRANSLIT").c_str(), "UTF-8");
    const iconv_t back = iconv_open("UTF-32LE", charset.c_str());
    const iconv_t failed = reinterpret_cast<iconv_t>(-1);
    if (to != failed && back != failed) {
        for (int b = 0; b < 256; ++b) {
            const auto byte = static_cast<std::uint8_t>(b);
            if ((byte >= 0x20 && byte < 0x7F) || byte == 0x00 || byte == 0xFF || cp437_is_frame_or_shade(byte)) continue;
            std::string glyph = charset_glyph(to, back, byte);
            if (!glyph.empty()) table[byte] = std::move(glyph);
        }
    }
    if (to != failed) iconv_close(to);
    if (back != failed) iconv_close(back);
    if (user != static_cast<locale_t>(0)) {
        uselocale(previous);
        freelocale(user);
    }
    return table;
}

}  // namespace

GlyphTable make_glyph_table(bool utf8, const std::string& charset) {
    if (utf8) return utf8_glyph_table();
    if (charset.empty()) return ascii_glyphs();
    return charset_glyphs(charset);
}

const GlyphTable& utf8_glyph_table() {
    static const GlyphTable table = [] {
        GlyphTable utf8;
        for (int b = 0; b < 256; ++b) utf8[static_cast<std::size_t>(b)] = cp437_to_utf8(static_cast<std::uint8_t>(b));
        return utf8;
    }();
    return table;
}

void append_glyphs(std::string& out, std::string_view cp437, const GlyphTable& glyphs) {
    std::size_t i = 0;
    while (i < cp437.size()) {
        // Printable ASCII is its own glyph in every table: copied a run at a time.
        std::size_t run = i;
        while (run < cp437.size() && cp437[run] >= 0x20 && cp437[run] < 0x7F) ++run;
        out.append(cp437.data() + i, run - i);
        if (run < cp437.size()) out += glyphs[static_cast<std::uint8_t>(cp437[run++])];
        i = run;
    }
}

void append_utf8_through_glyphs(std::string& out, std::string_view utf8, const GlyphTable& glyphs) {
    if (&glyphs == &utf8_glyph_table()) {
        out.append(utf8);
        return;
    }
    for (std::size_t i = 0; i < utf8.size();) {
        if (static_cast<unsigned char>(utf8[i]) < 0x80) {
            out += utf8[i++];
            continue;
        }
        const std::optional<Utf8Character> character = utf8_character_at(utf8, i);
        const int byte = character ? unicode_to_cp437(character->code_point) : -1;
        if (byte < 0) out += '?';
        else out += glyphs[static_cast<std::uint8_t>(byte)];
        i += character ? character->length : 1;
    }
}

}  // namespace platform
