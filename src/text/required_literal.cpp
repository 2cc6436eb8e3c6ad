#include "text/required_literal.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace text {

namespace {

bool is_ascii_letter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
bool is_ascii_alnum(unsigned char c) { return is_ascii_letter(c) || (c >= '0' && c <= '9'); }

// Keeps the longest of the runs it is shown.
class Runs {
public:
    void add(char c) { run_ += c; }
    // The character just added is optional (a quantifier that allows none).
    void drop_last() {
        if (!run_.empty()) run_.pop_back();
        end();
    }
    void end() {
        if (run_.find_first_not_of(' ') != std::string::npos && run_.size() > best_.size()) best_ = run_;
        run_.clear();
    }
    const std::string& best() const { return best_; }

private:
    std::string run_, best_;
};

// A byte as the comparisons take it: an ASCII letter folded to lower case
// when case is ignored (OR 0x20 folds other bytes too, which only lets
// through candidates that the full comparison then turns down).
struct Folding {
    unsigned char bits[2] = {};   // OR-ed in
    unsigned char want[2] = {};
};

bool same(const RequiredLiteral& literal, const std::uint8_t* at) {
    for (std::size_t i = 0; i < literal.bytes.size(); ++i) {
        unsigned char a = at[i], b = static_cast<unsigned char>(literal.bytes[i]);
        if (literal.ignore_case && is_ascii_letter(b)) a |= 0x20, b |= 0x20;
        if (a != b) return false;
    }
    return true;
}

bool holds_literal(const RequiredLiteral& literal, std::span<const std::uint8_t> raw) {
    const std::size_t n = literal.bytes.size();
    if (raw.size() < n) return false;
    if (!literal.ignore_case)
        return memmem(raw.data(), raw.size(), literal.bytes.data(), n) != nullptr;
    Folding fold;
    const std::size_t pair = n >= 2 ? 2 : 1;
    for (std::size_t i = 0; i < pair; ++i) {
        const unsigned char c = static_cast<unsigned char>(literal.bytes[i]);
        fold.bits[i] = is_ascii_letter(c) ? 0x20 : 0;
        fold.want[i] = static_cast<unsigned char>(c | fold.bits[i]);
    }
    const std::uint8_t* p = raw.data();
    const std::uint8_t* const last = raw.data() + raw.size() - n;   // the last place the literal may start
#if defined(__SSE2__)
    // Sixteen places at a time where the first two bytes fit.
    const __m128i bits0 = _mm_set1_epi8(static_cast<char>(fold.bits[0]));
    const __m128i want0 = _mm_set1_epi8(static_cast<char>(fold.want[0]));
    const __m128i bits1 = _mm_set1_epi8(static_cast<char>(fold.bits[pair - 1]));
    const __m128i want1 = _mm_set1_epi8(static_cast<char>(fold.want[pair - 1]));
    while (last - p >= 16) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pair - 1));
        const __m128i fits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(first, bits0), want0),
                                           _mm_cmpeq_epi8(_mm_or_si128(second, bits1), want1));
        int mask = _mm_movemask_epi8(fits);
        while (mask != 0) {
            const int at = __builtin_ctz(static_cast<unsigned>(mask));
            if (same(literal, p + at)) return true;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    for (; p <= last; ++p)
        if ((p[0] | fold.bits[0]) == fold.want[0] && same(literal, p)) return true;
    return false;
}

// Whether the bytes at [p, end) hold a byte below a blank that is not part of
// a CR LF pair (a lone CR or LF may move where the next characters land).
bool control_byte_in(const std::uint8_t* begin, const std::uint8_t* p, const std::uint8_t* to, const std::uint8_t* end) {
    for (; p < to; ++p) {
        if (*p >= 0x20) continue;
        if (*p == 13 && (p + 1 == end || p[1] == 10)) continue;
        if (*p == 10 && p > begin && p[-1] == 13) continue;
        return true;
    }
    return false;
}

bool has_control_byte(std::span<const std::uint8_t> raw) {
    const std::uint8_t* const begin = raw.data();
    const std::uint8_t* const end = begin + raw.size();
    const std::uint8_t* p = begin;
#if defined(__SSE2__)
    const __m128i top = _mm_set1_epi8(0x1F);
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A block with any byte below a blank (line ends too) is looked at byte by byte.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(x, top), top)) != 0 && control_byte_in(begin, p, p + 16, end))
            return true;
        p += 16;
    }
#endif
    return control_byte_in(begin, p, end, end);
}

}  // namespace

std::optional<RequiredLiteral> required_literal(std::string_view pattern, bool ignore_case) {
    Runs runs;
    bool last_was_literal = false;   // whether a quantifier here applies to the run's last character
    for (std::size_t i = 0; i < pattern.size();) {
        const unsigned char c = static_cast<unsigned char>(pattern[i]);
        if (c == '|' || c == '(' || c == ')') return std::nullopt;
        if (c == '*' || c == '?' || c == '{' || c == '+') {
            if (last_was_literal && c != '+') runs.drop_last();
            else runs.end();
            if (c == '{') {
                const std::size_t close = pattern.find('}', i);
                if (close == std::string_view::npos) return std::nullopt;
                i = close + 1;
            } else {
                ++i;
            }
            if (i < pattern.size() && (pattern[i] == '?' || pattern[i] == '+')) ++i;   // lazy or possessive
            last_was_literal = false;
            continue;
        }
        last_was_literal = false;
        if (c == '\\') {
            if (i + 1 >= pattern.size()) return std::nullopt;
            const unsigned char next = static_cast<unsigned char>(pattern[i + 1]);
            if (next >= 0x80) return std::nullopt;
            if (is_ascii_alnum(next)) {
                if (std::strchr("dwsbDWSB", next) == nullptr) return std::nullopt;   // \x41, \Q, \p{..}: not read here
                runs.end();
            } else if (next >= 0x20 && next < 0x7F) {
                runs.add(static_cast<char>(next));
                last_was_literal = true;
            } else {
                runs.end();
            }
            i += 2;
            continue;
        }
        if (c == '[') {
            runs.end();
            std::size_t j = i + 1;
            if (j < pattern.size() && pattern[j] == '^') ++j;
            if (j < pattern.size() && pattern[j] == ']') ++j;
            while (j < pattern.size() && pattern[j] != ']') {
                if (pattern[j] == '[' && j + 1 < pattern.size() && pattern[j + 1] == ':') return std::nullopt;
                j += pattern[j] == '\\' ? 2 : 1;
            }
            if (j >= pattern.size()) return std::nullopt;
            i = j + 1;
            continue;
        }
        if (c == '.' || c == '^' || c == '$' || c < 0x20 || c >= 0x7F) {
            runs.end();
            ++i;
            continue;
        }
        runs.add(static_cast<char>(c));
        last_was_literal = true;
        ++i;
    }
    runs.end();
    if (runs.best().empty()) return std::nullopt;
    return RequiredLiteral{runs.best(), ignore_case};
}

bool raw_text_may_hold(const RequiredLiteral& literal, std::span<const std::uint8_t> raw_text) {
    return has_control_byte(raw_text) || holds_literal(literal, raw_text);
}

}  // namespace text
