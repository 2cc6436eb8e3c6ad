#include "text/text_pattern.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "platform/terminal/cp437.h"

namespace text {

namespace {

constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 1024 * 1024;
// The backtracking a match may do (at each place it starts) before it runs
// again watched: some 10 us of the JIT's work. Ordinary patterns need less
// than a thousand on rows of text.
constexpr std::uint32_t kQuickMatchLimit = 10000;
// Steps of a watched match between two looks at `interrupted`: some 0.2 ms.
constexpr std::uint64_t kStepsPerLook = 1 << 16;

// PCRE2's own limit, which a watched match has in full.
std::uint32_t full_match_limit() {
    static const std::uint32_t limit = [] {
        std::uint32_t value = 10000000;
        pcre2_config(PCRE2_CONFIG_MATCHLIMIT, &value);
        return value;
    }();
    return limit;
}

bool is_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Characters (code points) in the first `bytes` bytes of UTF-8 text.
int characters_in(std::string_view text, std::size_t bytes) {
    bytes = std::min(bytes, text.size());
    int count = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        if (!is_continuation(text[i])) ++count;
    return count;
}

// The byte offset of character `column` of a row; past the end when the row
// is shorter.
std::size_t offset_of_column(std::string_view row, int column) {
    std::size_t offset = 0;
    for (int c = 0; c < column && offset < row.size(); ++c) {
        ++offset;
        while (offset < row.size() && is_continuation(row[offset])) ++offset;
    }
    return column > characters_in(row, row.size()) ? row.size() + 1 : offset;
}

std::size_t next_character(std::string_view row, std::size_t offset) {
    ++offset;
    while (offset < row.size() && is_continuation(row[offset])) ++offset;
    return offset;
}

std::string to_utf8(std::string_view cp437) {
    std::string out;
    out.reserve(cp437.size());
    for (char c : cp437) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F)
            out += c;
        else
            out += platform::cp437_to_utf8(byte);
    }
    return out;
}

bool is_capital(char32_t c) {
    return (c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3A9);
}

bool is_capital_byte(char c) { return is_capital(platform::cp437_to_unicode(static_cast<std::uint8_t>(c))); }

// Walks a pattern as PCRE2 reads it, as far as smartcase and the multiline
// check need: escapes, \Q...\E, "(?" groups and "(*" verbs.
struct PatternFacts {
    bool capital = false;
    bool row_local = true;
};

PatternFacts read_pattern(std::string_view p) {
    PatternFacts facts;
    const std::size_t n = p.size();
    auto skip_to = [&](std::size_t i, char close) {
        while (i < n && p[i] != close) ++i;
        return i < n ? i + 1 : n;
    };
    std::size_t i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '\\' && i + 1 < n) {
            const char e = p[i + 1];
            i += 2;
            if (e == 'Q') {  // literal text up to \E
                while (i < n && !(p[i] == '\\' && i + 1 < n && p[i + 1] == 'E')) {
                    if (is_capital_byte(p[i])) facts.capital = true;
                    ++i;
                }
                i = std::min(n, i + 2);
            } else if (std::strchr("AzZGK", e) != nullptr) {
                facts.row_local = false;
            } else if (std::strchr("pPxoNgk", e) != nullptr && i < n && p[i] == '{') {
                i = skip_to(i, '}');
            } else if (e == 'k' && i < n && (p[i] == '<' || p[i] == '\'')) {
                i = skip_to(i + 1, p[i] == '<' ? '>' : '\'');
            } else if (e == 'g' && i < n && (p[i] == '<' || p[i] == '\'')) {
                i = skip_to(i + 1, p[i] == '<' ? '>' : '\'');
            } else if (e == 'x') {
                for (int d = 0; d < 2 && i < n && std::isxdigit(static_cast<unsigned char>(p[i])); ++d) ++i;
            } else if (e == 'p' || e == 'P' || e == 'c') {
                if (i < n) ++i;  // \pL, \cA
            }
            continue;
        }
        if (c == '(' && i + 1 < n && p[i + 1] == '*') {
            facts.row_local = false;  // a verb such as (*SKIP), or (*pla:
            i = skip_to(i + 2, ')');
            continue;
        }
        if (c == '(' && i + 1 < n && p[i + 1] == '?') {
            i += 2;
            if (i + 1 < n && p[i] == '<' && (p[i + 1] == '=' || p[i + 1] == '!')) {  // lookbehind
                facts.row_local = false;
                i += 2;
                continue;
            }
            if (i < n && p[i] == 'P') {
                ++i;
                if (i < n && (p[i] == '=' || p[i] == '>')) {  // (?P=name) (?P>name)
                    i = skip_to(i, ')');
                    continue;
                }
            }
            if (i < n && (p[i] == '<' || p[i] == '\'')) {  // a named group; the name is no text
                i = skip_to(i + 1, p[i] == '<' ? '>' : '\'');
                continue;
            }
            if (i < n && (p[i] == ':' || p[i] == '|')) continue;
            if (i < n && p[i] == '#') {
                i = skip_to(i, ')');
                continue;
            }
            std::size_t j = i;
            while (j < n && std::strchr("isxnUJ-", p[j]) != nullptr) ++j;
            if (j == i || j >= n || (p[j] != ':' && p[j] != ')')) facts.row_local = false;
            i = j;
            continue;
        }
        if ((c == '*' || c == '+' || c == '?' || c == '}') && i + 1 < n && p[i + 1] == '+')
            facts.row_local = false;  // possessive
        if (is_capital_byte(c)) facts.capital = true;
        ++i;
    }
    return facts;
}

// Compiled for one row at a time, or for all rows joined by newlines.
pcre2_code* compile_utf8(const std::string& pattern, std::uint32_t options, bool joined) {
    pcre2_compile_context* context = nullptr;
    if (joined) {
        context = pcre2_compile_context_create(nullptr);
        pcre2_set_newline(context, PCRE2_NEWLINE_LF);
        options |= PCRE2_MULTILINE;
    }
    int error = 0;
    PCRE2_SIZE offset = 0;
    pcre2_code* code =
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options, &error, &offset, context);
    pcre2_compile_context_free(context);
    // Without JIT (where the platform has none) the interpreter runs instead.
    if (code != nullptr) pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
    return code;
}

}  // namespace

struct TextPattern::Code {
    pcre2_code* row = nullptr;     // one row at a time
    pcre2_code* joined = nullptr;  // all rows at once, multiline; null when that could miss a match

    // The same with a callout before every item, made when a match first
    // needs them (shared by the threads, hence once).
    std::string pattern;  // UTF-8
    std::uint32_t options = 0;
    mutable std::once_flag watched_once;
    mutable pcre2_code* watched_row = nullptr;
    mutable pcre2_code* watched_joined = nullptr;

    const pcre2_code* watched(bool for_joined) const {
        std::call_once(watched_once, [this] {
            watched_row = compile_utf8(pattern, options | PCRE2_AUTO_CALLOUT, false);
            if (joined != nullptr) watched_joined = compile_utf8(pattern, options | PCRE2_AUTO_CALLOUT, true);
        });
        return for_joined ? watched_joined : watched_row;
    }

    ~Code() {
        pcre2_code_free(watched_joined);
        pcre2_code_free(watched_row);
        pcre2_code_free(joined);
        pcre2_code_free(row);
    }
};

struct PatternMatcher::Space {
    pcre2_match_data* data = nullptr;
    pcre2_match_context* context = nullptr;
    pcre2_jit_stack* stack = nullptr;
    MatchInterrupt interrupted;
    bool was_interrupted = false;
    std::uint64_t steps = 0;

    // Every item of a watched match comes here first.
    static int on_step(pcre2_callout_block*, void* data) {
        Space& space = *static_cast<Space*>(data);
        if (++space.steps % kStepsPerLook != 0) return 0;
        return space.look() ? PCRE2_ERROR_CALLOUT : 0;
    }
    bool look() {
        if (!was_interrupted && interrupted && interrupted()) was_interrupted = true;
        return was_interrupted;
    }

    ~Space() {
        pcre2_match_data_free(data);
        pcre2_match_context_free(context);
        pcre2_jit_stack_free(stack);
    }
};

bool pattern_has_capital(std::string_view cp437_pattern) { return read_pattern(cp437_pattern).capital; }

bool pattern_is_row_local(std::string_view cp437_pattern) { return read_pattern(cp437_pattern).row_local; }

bool TextPattern::compile(std::string_view cp437_pattern) {
    code_.reset();
    literal_.reset();
    error_text_.clear();
    error_offset_ = 0;

    const PatternFacts facts = read_pattern(cp437_pattern);
    ignores_case_ = !facts.capital;
    auto code = std::make_shared<Code>();
    code->pattern = to_utf8(cp437_pattern);
    // \C could stop inside a character and split its bytes.
    code->options = PCRE2_UTF | PCRE2_UCP | PCRE2_NEVER_BACKSLASH_C;
    if (ignores_case_) code->options |= PCRE2_CASELESS;

    int error = 0;
    PCRE2_SIZE offset = 0;
    code->row = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(code->pattern.data()), code->pattern.size(), code->options,
                              &error, &offset, nullptr);
    if (code->row == nullptr) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        error_text_ = reinterpret_cast<const char*>(message);
        error_offset_ = characters_in(code->pattern, offset);
        return false;
    }
    // Without JIT (where the platform has none) the interpreter runs instead.
    pcre2_jit_compile(code->row, PCRE2_JIT_COMPLETE);
    if (facts.row_local) code->joined = compile_utf8(code->pattern, code->options, true);
    code_ = std::move(code);
    literal_ = required_literal(cp437_pattern, ignores_case_);
    return true;
}

PatternMatcher::PatternMatcher(const TextPattern& pattern, MatchInterrupt interrupted)
    : code_(pattern.code_), space_(std::make_unique<Space>()) {
    space_->data = pcre2_match_data_create(1, nullptr);
    space_->context = pcre2_match_context_create(nullptr);
    space_->stack = pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr);
    if (space_->stack != nullptr) pcre2_jit_stack_assign(space_->context, nullptr, space_->stack);
    pcre2_set_callout(space_->context, &Space::on_step, space_.get());
    space_->interrupted = std::move(interrupted);
}

PatternMatcher::~PatternMatcher() = default;

bool PatternMatcher::interrupted() const { return space_->was_interrupted; }

std::uint64_t PatternMatcher::watched_steps() const { return space_->steps; }

int PatternMatcher::run(Subject subject, std::string_view text, std::size_t offset) {
    const bool joined = subject == Subject::joined;
    const pcre2_code* plain = joined ? code_->joined : code_->row;
    auto match = [&](const pcre2_code* code, std::uint32_t limit) {
        pcre2_set_match_limit(space_->context, limit);
        // The rows are UTF-8 made by this program: no need to check them.
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), offset, PCRE2_NO_UTF_CHECK,
                           space_->data, space_->context);
    };
    if (!space_->interrupted) return match(plain, full_match_limit());
    const int quick = match(plain, kQuickMatchLimit);
    if (quick != PCRE2_ERROR_MATCHLIMIT) return quick;
    // A costly match: looked at before it starts again watched, then every
    // so many steps.
    if (space_->look()) return PCRE2_ERROR_CALLOUT;
    const pcre2_code* watched = code_->watched(joined);
    return match(watched != nullptr ? watched : plain, full_match_limit());
}

bool PatternMatcher::may_match(const TextRows& rows) {
    if (code_ == nullptr || space_->was_interrupted) return false;
    if (code_->joined == nullptr) return true;
    const int result = run(Subject::joined, rows.text, 0);
    // A failure or a stop is for the row by row match to find and report.
    return result != PCRE2_ERROR_NOMATCH;
}

long PatternMatcher::match_at(std::string_view row, std::size_t offset, std::size_t& end) {
    if (code_ == nullptr || failure_ || space_->was_interrupted) return -1;
    const int result = run(Subject::row, row, offset);
    if (result == PCRE2_ERROR_NOMATCH || space_->was_interrupted) return -1;
    if (result < 0) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(result, message, sizeof message);
        failure_ = reinterpret_cast<const char*>(message);
        return -1;
    }
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(space_->data);
    end = std::max(vector[0], vector[1]);  // \K may report an end before the start
    return static_cast<long>(vector[0]);
}

std::optional<RowMatch> PatternMatcher::first_match(const TextRows& rows, std::size_t row, int column) {
    for (std::size_t r = row; r < rows.count(); ++r) {
        const std::string_view text = rows.row(r);
        const std::size_t from = r == row ? offset_of_column(text, column) : 0;
        if (from > text.size()) continue;
        std::size_t end = 0;
        const long start = match_at(text, from, end);
        if (failure_) return std::nullopt;
        if (start >= 0)
            return RowMatch{r, characters_in(text, static_cast<std::size_t>(start)), characters_in(text, end)};
    }
    return std::nullopt;
}

std::optional<RowMatch> PatternMatcher::last_match_before(const TextRows& rows, std::size_t row, int column) {
    if (rows.count() == 0) return std::nullopt;
    for (std::size_t r = std::min(row, rows.count() - 1) + 1; r-- > 0;) {
        const std::string_view text = rows.row(r);
        const std::size_t limit = r == row ? offset_of_column(text, column) : text.size() + 1;
        std::optional<RowMatch> last;
        // Every start at which a match begins, left to right, up to the limit.
        for (std::size_t from = 0; from <= text.size();) {
            std::size_t end = 0;
            const long start = match_at(text, from, end);
            if (failure_ || space_->was_interrupted) return std::nullopt;
            if (start < 0 || static_cast<std::size_t>(start) >= limit) break;
            last = RowMatch{r, characters_in(text, static_cast<std::size_t>(start)), characters_in(text, end)};
            from = next_character(text, std::max(from, static_cast<std::size_t>(start)));
        }
        if (last) return last;
    }
    return std::nullopt;
}

}  // namespace text
