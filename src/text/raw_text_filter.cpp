#include "text/raw_text_filter.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/terminal/cp437.h"
#include "screen/ansi.h"

namespace text {

namespace {

constexpr std::size_t kMostLiteral = 64;   // one bit of a place mask each

bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

unsigned char folded(unsigned char c, bool ignore_case) {
    return ignore_case && is_ascii_letter(c) ? static_cast<unsigned char>(c | 0x20) : c;
}

// The ASCII character a byte's glyph is in a row, or 0 for any other.
unsigned char shown_ascii(std::uint8_t byte) {
    const std::string& utf8 = platform::cp437_to_utf8(byte);
    return utf8.size() == 1 && static_cast<unsigned char>(utf8[0]) < 0x80 ? static_cast<unsigned char>(utf8[0]) : 0;
}

bool same(const std::string& literal, bool ignore_case, const std::uint8_t* at) {
    for (std::size_t i = 0; i < literal.size(); ++i)
        if (folded(at[i], ignore_case) != folded(static_cast<unsigned char>(literal[i]), ignore_case)) return false;
    return true;
}

// Whether the text holds the byte `c` (either case of a letter when
// `ignore_case`), sixteen bytes at a time.
bool holds_byte(std::span<const std::uint8_t> raw, unsigned char c, bool ignore_case) {
    const unsigned char bits = ignore_case && is_ascii_letter(c) ? 0x20 : 0;
    const unsigned char want = static_cast<unsigned char>(c | bits);
    const std::uint8_t* p = raw.data();
    const std::uint8_t* const end = p + raw.size();
#if defined(__SSE2__)
    const __m128i or_bits = _mm_set1_epi8(static_cast<char>(bits));
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(want));
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(x, or_bits), wanted)) != 0) return true;
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if ((*p | bits) == want) return true;
    return false;
}

// How rare a character is in most message texts, the rarest highest: the
// less common letters of English and most punctuation above the common ones.
int rarity(unsigned char c) {
    static constexpr std::string_view kCommonFirst = " etaoinsrhldcumfpgwybv,.kxjqz";
    const std::size_t at = kCommonFirst.find(static_cast<char>(c | (is_ascii_letter(c) ? 0x20 : 0)));
    return at == std::string_view::npos ? static_cast<int>(kCommonFirst.size()) : static_cast<int>(at);
}

// Where the run of bytes from 0x20 on that starts at `p` ends: the glyphs
// the parser passes without a look while nothing is pending.
const std::uint8_t* glyph_run_end(const std::uint8_t* p, const std::uint8_t* end) {
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int below = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, top), top));
        if (below != 0) return p + __builtin_ctz(static_cast<unsigned>(below));
        p += 16;
    }
#endif
    while (p < end && *p >= 0x20) ++p;
    return p;
}

// ESC [ digits and semicolons m, as the parser takes it whole (the
// parameters within its limit): where it ends, or null for anything else.
const std::uint8_t* colour_sequence_end(const std::uint8_t* p, const std::uint8_t* end) {
    constexpr int kLongestParameters = screen::kMessageTextEscapes.max_sequence_bytes - 1;
    if (end - p < 3 || p[1] != '[') return nullptr;
    const std::uint8_t* q = p + 2;
    for (int length = 0; q < end && length < kLongestParameters && ((*q >= '0' && *q <= '9') || *q == ';'); ++length) ++q;
    return q < end && *q == 'm' ? q + 1 : nullptr;
}

}  // namespace

RawTextFilter::RawTextFilter(const RequiredLiteral& literal)
    : bytes_(literal.bytes.substr(0, kMostLiteral)), ignore_case_(literal.ignore_case) {
    for (int byte = 0; byte < 256; ++byte) {
        const unsigned char glyph = shown_ascii(static_cast<std::uint8_t>(byte));
        if (glyph == 0) continue;
        for (std::size_t k = 0; k < bytes_.size(); ++k)
            if (folded(glyph, ignore_case_) == folded(static_cast<unsigned char>(bytes_[k]), ignore_case_))
                places_[static_cast<std::size_t>(byte)] |= std::uint64_t{1} << k;
        if (byte >= 0x20 && glyph != byte && places_[static_cast<std::size_t>(byte)] != 0)
            aliases_ += static_cast<char>(byte);
    }
    for (std::size_t k = 0; k < bytes_.size(); ++k)
        if (bytes_[k] != ' ') needed_ |= std::uint64_t{1} << k;
    // The rare characters: those only their own byte (or its other case) shows.
    std::string candidates;
    for (const char c : bytes_) {
        const auto u = static_cast<unsigned char>(c);
        bool aliased = false;
        for (const char alias : aliases_) aliased |= (places_[static_cast<unsigned char>(alias)] & places_[u]) != 0;
        if (c != ' ' && !aliased && candidates.find(c) == std::string::npos) candidates += c;
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](char a, char b) {
        return rarity(static_cast<unsigned char>(a)) > rarity(static_cast<unsigned char>(b));
    });
    rare_ = candidates.substr(0, 2);
}

bool RawTextFilter::may_hold(std::span<const std::uint8_t> raw) const {
    if (bytes_.empty()) return true;
    for (const char c : rare_)
        if (!holds_byte(raw, static_cast<unsigned char>(c), ignore_case_)) return false;
    if (holds_literal(raw)) return true;
    for (const char alias : aliases_)
        if (std::memchr(raw.data(), static_cast<unsigned char>(alias), raw.size()) != nullptr)
            return characters_present(raw);
    return joins_may_hold(raw);
}

// The literal in the bytes as they stand.
bool RawTextFilter::holds_literal(std::span<const std::uint8_t> raw) const {
    const std::size_t n = bytes_.size();
    if (raw.size() < n) return false;
    if (!ignore_case_) return memmem(raw.data(), raw.size(), bytes_.data(), n) != nullptr;
    // Where case is ignored, a letter is compared with 0x20 OR-ed in (which
    // folds some other bytes too: only candidates that `same` turns down).
    unsigned char bits[2] = {}, want[2] = {};
    const std::size_t pair = n >= 2 ? 2 : 1;
    for (std::size_t i = 0; i < pair; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes_[i]);
        bits[i] = is_ascii_letter(c) ? 0x20 : 0;
        want[i] = static_cast<unsigned char>(c | bits[i]);
    }
    const std::uint8_t* p = raw.data();
    const std::uint8_t* const last = raw.data() + raw.size() - n;   // the last place the literal may start
#if defined(__SSE2__)
    // Sixteen places at a time where the first two bytes fit.
    const __m128i bits0 = _mm_set1_epi8(static_cast<char>(bits[0]));
    const __m128i want0 = _mm_set1_epi8(static_cast<char>(want[0]));
    const __m128i bits1 = _mm_set1_epi8(static_cast<char>(bits[pair - 1]));
    const __m128i want1 = _mm_set1_epi8(static_cast<char>(want[pair - 1]));
    while (last - p >= 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pair - 1));
        const __m128i fits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, bits0), want0),
                                           _mm_cmpeq_epi8(_mm_or_si128(second, bits1), want1));
        int mask = _mm_movemask_epi8(fits);
        while (mask != 0) {
            const int at = __builtin_ctz(static_cast<unsigned>(mask));
            if (same(bytes_, true, p + at)) return true;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p <= last; ++p)
        if ((p[0] | bits[0]) == want[0] && same(bytes_, true, p)) return true;
    return false;
}

// Follows the text through the escape parser as the layout does. Where
// bytes drop out between two glyphs, the two meet in the row: true when
// they are neighbours in the literal. A text that may move its glyphs
// anywhere goes to characters_present.
bool RawTextFilter::joins_may_hold(std::span<const std::uint8_t> raw) const {
    const std::uint8_t* p = raw.data();
    const std::uint8_t* const end = p + raw.size();
    screen::EscapeParser parser;
    std::uint64_t before = 0;                // the places of the glyph last laid in this row
    const std::uint8_t* after_glyph = p;     // just past that glyph
    const auto meets = [&](const std::uint8_t* glyph) {
        return glyph != after_glyph && ((before << 1) & places_[*glyph]) != 0;
    };
    while (p < end) {
        if (parser.idle()) {
            const std::uint8_t* const run_end = glyph_run_end(p, end);
            if (run_end != p) {
                if (meets(p)) return true;
                before = places_[run_end[-1]];
                after_glyph = p = run_end;
                continue;
            }
            // What colours most texts, taken whole.
            if (*p == 27) {
                if (const std::uint8_t* const sequence_end = colour_sequence_end(p, end)) {
                    p = sequence_end;
                    continue;
                }
            } else if (*p == screen::kColourLeadIn) {
                p += end - p >= 2 ? 2 : 1;
                continue;
            }
        }
        const std::uint8_t byte = *p;
        switch (parser.feed(byte, screen::kMessageTextEscapes)) {
            case screen::EscapeAction::none:
            case screen::EscapeAction::tab:   // dropped in message texts
            case screen::EscapeAction::colour_code: break;
            case screen::EscapeAction::glyph:
                if (shown_ascii(byte) != 0 && shown_ascii(byte) != byte && places_[byte] != 0)
                    return characters_present(raw);
                if (meets(p)) return true;
                before = places_[byte];
                after_glyph = p + 1;
                break;
            case screen::EscapeAction::carriage_return:
                if (end - p >= 2 && p[1] == 10) {
                    ++p;   // CR LF: the next row, from its first column
                    before = 0;
                } else if (end - p != 1) {
                    return characters_present(raw);
                }
                break;
            case screen::EscapeAction::sequence:
                if (parser.sequence().final_character != 'm') return characters_present(raw);
                break;
            case screen::EscapeAction::line_feed:   // keeps the column: blanks before the next glyph
            case screen::EscapeAction::backspace:
            case screen::EscapeAction::form_feed: return characters_present(raw);
        }
        ++p;
    }
    return false;
}

// Whether every character of the literal but its blanks is the glyph of some
// byte of the text.
bool RawTextFilter::characters_present(std::span<const std::uint8_t> raw) const {
    std::uint64_t found = 0;
    for (const std::uint8_t byte : raw) {
        found |= places_[byte];
        if ((found & needed_) == needed_) return true;
    }
    return (found & needed_) == needed_;
}

}  // namespace text
