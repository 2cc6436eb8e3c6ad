// A regular expression (PCRE2) matched against the rows of a message text as
// the reader sees them (text/text_rows.h).
//
// The pattern is typed in code page 437 like all keyboard input; it is
// handed to PCRE2 as the UTF-8 of the same glyphs, with the rows in UTF-8
// too, so "é" in a pattern matches the é of a message and \w, \b and case
// folding know the accented letters. Smartcase: the match ignores case
// unless the pattern holds a capital letter outside an escape (\S and \p{Lu}
// do not count).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "text/required_literal.h"
#include "text/text_rows.h"

namespace text {

// A match in one row, in columns (cells); `end` is one past its last cell.
struct RowMatch {
    std::size_t row = 0;
    int begin = 0;
    int end = 0;
};

class TextPattern {
public:
    // Returns false for a pattern PCRE2 refuses: error_text() and
    // error_offset() (in characters of the pattern) then say why.
    bool compile(std::string_view cp437_pattern);
    bool compiled() const { return code_ != nullptr; }
    const std::string& error_text() const { return error_text_; }
    int error_offset() const { return error_offset_; }
    bool ignores_case() const { return ignores_case_; }
    // What every match holds in one piece, where the pattern tells it.
    const std::optional<RequiredLiteral>& literal() const { return literal_; }

private:
    friend class PatternMatcher;
    struct Code;

    std::shared_ptr<const Code> code_;   // shared by the matchers, read only
    std::string error_text_;
    int error_offset_ = 0;
    bool ignores_case_ = false;
    std::optional<RequiredLiteral> literal_;
};

// Asked now and then while one costly match runs, on the thread that
// matches: true gives the match up (Esc, or another thread's find won).
using MatchInterrupt = std::function<bool()>;

// Matches a compiled pattern; one for each thread that matches, since PCRE2
// keeps a match's work space apart from the pattern.
//
// A match runs first with a small limit on its backtracking, which every
// ordinary pattern stays far below. One that reaches it runs again in a
// watched form of the pattern, whose steps report to the matcher: every so
// many steps `interrupted` is asked, so that a pattern that backtracks
// without end can be given up within a fraction of a millisecond. The
// watched match has PCRE2's full limit, and reaching that is a failure as
// before.
class PatternMatcher {
public:
    explicit PatternMatcher(const TextPattern& pattern, MatchInterrupt interrupted = nullptr);
    ~PatternMatcher();
    PatternMatcher(const PatternMatcher&) = delete;
    PatternMatcher& operator=(const PatternMatcher&) = delete;

    // False only when no row of `rows` can hold a match: one call over all
    // rows at once, so most texts cost one call of the matcher.
    bool may_match(const TextRows& rows);

    // The first match that starts in row `row` at `column` or after it, or in
    // a later row.
    std::optional<RowMatch> first_match(const TextRows& rows, std::size_t row, int column);
    // The last match that starts in row `row` before `column` (any column of
    // the row when `column` is past its end), or in an earlier row.
    std::optional<RowMatch> last_match_before(const TextRows& rows, std::size_t row, int column);

    // Set when a match could not be completed (PCRE2's match limit for a
    // pattern that backtracks without end): its text. The finds above then
    // report no match.
    const std::optional<std::string>& failure() const { return failure_; }

    // Set once `interrupted` answered true: the match under way was given
    // up, and this and every later find report no match.
    bool interrupted() const;
    // Steps of watched matches so far (PCRE2 callouts), for how much work a
    // stop let through.
    std::uint64_t watched_steps() const;

private:
    struct Space;
    enum class Subject { row, joined };

    // PCRE2's result: the number of captures set, or a negative error.
    int run(Subject subject, std::string_view text, std::size_t offset);
    // -1 no match (or a failure), else the match's start; ends in `end`.
    long match_at(std::string_view row, std::size_t offset, std::size_t& end);

    std::shared_ptr<const TextPattern::Code> code_;
    std::unique_ptr<Space> space_;
    std::optional<std::string> failure_;
};

// Whether `cp437_pattern` holds a capital letter that is not part of an
// escape, a group's options or name, or a verb.
bool pattern_has_capital(std::string_view cp437_pattern);

// Whether matching the pattern over rows joined by newlines (in multiline
// mode) finds a match whenever some row alone holds one. True unless the
// pattern uses what could see past a row's end: lookaround, \A \z \Z \G \K,
// atomic groups, possessive quantifiers, verbs, option changes other than
// i s x n U J. Errs towards false.
bool pattern_is_row_local(std::string_view cp437_pattern);

}  // namespace text
