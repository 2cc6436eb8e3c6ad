// What a find's pattern matches: the rendered rows of a message text, with
// smartcase, code page 437 characters as their Unicode glyphs, and PCRE2's
// own errors for a bad pattern.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "screen/text_renderer.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"

using namespace std::string_literals;

namespace {

// Lays out raw message texts on a small grid of cells, reads the cells back as rows, and checks
// where compiled patterns match in them. The searching tests share one path: compile a pattern,
// build a matcher from it, then search the rows forward, backward or with the quick whole-text
// test. The tests of costly matches write their one long row by hand and check how the matcher
// gives up. Two tables check what is read off a pattern's own source, and random texts hold the
// quick test to the row-by-row search.
constexpr int kColumns = 20;
constexpr int kRows = 6;

// Text past column 20 wraps here, which the wrapping cases rely on: the 26 letters become
// "abcdefghijklmnopqrst" and "uvwxyz", so "tu" lies in no single row.
text::TextRows rows_of(const std::string& text) {
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(kColumns) * kRows, 0);
    screen::render_message_text(buffer, kColumns,
                                {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    text::TextRows rows;
    text::rows_from_buffer(buffer, kColumns, rows);
    return rows;
}

// Rows and columns count from 0 and end is one past the last character: "hello" in "Say HeLLo" is
// 4 to 9. With row -1, begin and end are not read.
struct MatchCase {
    const char* name;
    std::string pattern;   // code page 437, as typed
    std::string text;      // the raw message text
    int row;               // -1: no match
    int begin;
    int end;
};

// Some literals are cut in two because a hex escape takes every hex digit after it; "\x03" "1llo"
// keeps the 1 out of the escape. Cursor positions in the texts count from 1, so ESC[3;5H lands in
// row 2 after four blanks, and "^ {4}end" matches 0 to 7.
const MatchCase kMatchCases[] = {
    {"lower case pattern ignores case", "hello", "Say HeLLo\r\n", 0, 4, 9},
    {"a capital makes it exact", "Hello", "say hello\r\nHello\r\n", 1, 0, 5},
    {"a capital finds nothing in lower case", "Hello", "say hello\r\n", -1, 0, 0},
    {"escapes hold no capital", "\\Scd", "xCD\r\n", 0, 0, 3},
    {"\\p{Lu} holds no capital", "\\p{Lu}\\w", "ab CD\r\n", 0, 3, 5},
    {"colour code inside a word", "hello", "he\x03" "1llo\r\n", 0, 0, 5},
    {"ANSI colour inside a word", "hello", "he\x1b[1;31mll\x1b[0mo\r\n", 0, 0, 5},
    {"hidden byte is not seen", "ab", "a\x04" "Xb\r\n", 0, 0, 2},
    {"carriage return overwrite shows the new text", "Xyc", "abc\rXy\r\n", 0, 0, 3},
    {"cursor-placed text is found where it lands", "^ {4}end", "start\x1b[3;5Hend", 2, 0, 7},
    {"code page 437 letter typed", "caf\x82", "un caf\x82 noir\r\n", 0, 3, 7},
    {"accented letters fold case", "\x82t\x82", "\x90T\x90\r\n", 0, 0, 3},
    {"\\w knows accented letters", "^\\w+$", "\x82t\x82\r\n", 0, 0, 3},
    {"a box-drawing glyph", "\xcd+", "\xc9\xcd\xcd\xbb\r\n", 0, 1, 3},
    {"match at the very end of a text", "end$", "the\r\nend", 1, 0, 3},
    {"end of row, not the fill blanks", "word$", "a word   \r\n", 0, 2, 6},
    {"no match across a wrapped row", "tu", "abcdefghijklmnopqrstuvwxyz", -1, 0, 0},
    {"wrapped part starts a row", "^uvw", "abcdefghijklmnopqrstuvwxyz", 1, 0, 3},
    {"empty text", "^", "", -1, 0, 0},
    {"blank line between lines", "^$", "a\r\n\r\nb\r\n", 1, 0, 0},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MatchCase. Without it a parameter would be printed as raw bytes.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << c.name; }

class PatternMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(PatternMatch, FindsTheFirstMatch) {
    const MatchCase& c = GetParam();
    text::TextPattern pattern;
    ASSERT_TRUE(pattern.compile(c.pattern)) << c.name << ": " << pattern.error_text();
    text::PatternMatcher matcher(pattern);
    const text::TextRows rows = rows_of(c.text);
    const std::optional<text::RowMatch> match = matcher.first_match(rows, 0, 0);
    if (c.row < 0) {
        // The message is built only when the expectation fails, that is when there is a match, so
        // reading match->row here never touches an empty optional.
        EXPECT_FALSE(match) << c.name << ": found in row " << match->row;
        return;
    }
    // An ASSERT, since the lines below dereference the match.
    ASSERT_TRUE(match) << c.name;
    EXPECT_EQ(match->row, static_cast<std::size_t>(c.row)) << c.name;
    EXPECT_EQ(match->begin, c.begin) << c.name;
    EXPECT_EQ(match->end, c.end) << c.name;
    // Every text that holds a match passes the quick test over all rows.
    EXPECT_TRUE(matcher.may_match(rows)) << c.name;
}

// Test names may hold only letters, digits and underscores and must be unique in the suite, so two
// case names must differ in more than their punctuation.
INSTANTIATE_TEST_SUITE_P(Rules, PatternMatch, ::testing::ValuesIn(kMatchCases), [](const auto& info) {
    std::string name = info.param.name;
    // The cast below is needed because std::isalnum is undefined for negative values, which a
    // plain char can hold.
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
});

// The offset is a position in the pattern as typed, not in its UTF-8 form: the two é before the
// parenthesis take four bytes, yet the offset expected is 2.
TEST(TextPattern, BadPatternGivesPcreErrorAndOffsetInCharacters) {
    const struct {
        std::string pattern;
        const char* error;
        int offset;
    } cases[] = {
        {"(ab", "missing closing parenthesis", 3},
        {"a[b", "missing terminating ] for character class", 3},
        {"\x82\x82)", "unmatched closing parenthesis", 2},  // é is two bytes in UTF-8
        {"x{2,1}", "numbers out of order in {} quantifier", 5},
    };
    for (const auto& c : cases) {
        text::TextPattern pattern;
        EXPECT_FALSE(pattern.compile(c.pattern)) << c.pattern;
        EXPECT_EQ(pattern.error_text(), c.error) << c.pattern;
        EXPECT_EQ(pattern.error_offset(), c.offset) << c.pattern;
    }
    text::TextPattern refused;
    EXPECT_FALSE(refused.compile("a\\Cb")) << "\\C could split a character";
}

TEST(TextPattern, NextAndPreviousMatchesByStartColumn) {
    text::TextPattern pattern;
    ASSERT_TRUE(pattern.compile("aa"));
    text::PatternMatcher matcher(pattern);
    const text::TextRows rows = rows_of("xaaaa\r\nb\r\naa\r\n");
    // The first two fields say where the search starts, the last two what it must find;
    // found_begin is not read when found_row is -1.
    struct Step {
        std::size_t row;
        int column;
        int found_row;   // -1: none
        int found_begin;
    };
    // Forward: the first match starting at the column or after it; overlapping
    // matches count.
    for (const Step& s : {Step{0, 0, 0, 1}, Step{0, 2, 0, 2}, Step{0, 4, 2, 0}, Step{2, 1, -1, 0}}) {
        // "xaaaa" holds "aa" at columns 1, 2 and 3. From column 4 nothing starts in row 0, row 1
        // has no match, and the search goes on to row 2, column 0.
        const auto match = matcher.first_match(rows, s.row, s.column);
        ASSERT_EQ(match.has_value(), s.found_row >= 0) << s.row << ":" << s.column;
        if (match) {
            EXPECT_EQ(match->row, static_cast<std::size_t>(s.found_row)) << s.row << ":" << s.column;
            EXPECT_EQ(match->begin, s.found_begin) << s.row << ":" << s.column;
        }
    }
    // Backward: the last match starting before the column, then earlier rows.
    for (const Step& s : {Step{2, 0, 0, 3}, Step{0, 3, 0, 2}, Step{0, 1, -1, 0}, Step{9, 0, 2, 0}}) {
        // The start column itself is excluded: before column 1 of row 0 there is nothing, though a
        // match begins at 1. Row 9 is past the end, and the search then begins with the last row.
        const auto match = matcher.last_match_before(rows, s.row, s.column);
        ASSERT_EQ(match.has_value(), s.found_row >= 0) << s.row << ":" << s.column;
        if (match) {
            EXPECT_EQ(match->row, static_cast<std::size_t>(s.found_row)) << s.row << ":" << s.column;
            EXPECT_EQ(match->begin, s.found_begin) << s.row << ":" << s.column;
        }
    }
}

TEST(TextPattern, ColumnsCountCharactersNotBytes) {
    text::TextPattern pattern;
    ASSERT_TRUE(pattern.compile("b+"));
    text::PatternMatcher matcher(pattern);
    const text::TextRows rows = rows_of("\xc9\xcd\x82" "bb\r\n");  // three glyphs of two or three bytes
    // Column 3 is byte 8 of the row, as the glyphs before it take 3, 3 and 2 bytes. Mixing up the
    // two units would start the search inside a glyph.
    const auto match = matcher.first_match(rows, 0, 3);
    ASSERT_TRUE(match);
    EXPECT_EQ(match->begin, 3);
    EXPECT_EQ(match->end, 5);
    // Starting inside the run of b's gives the shorter match from there, not the one that began
    // earlier.
    const auto next = matcher.first_match(rows, 0, 4);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->begin, 4);
    EXPECT_EQ(next->end, 5);
}

// A run of 40 a's can be split among the repeated groups in 2^39 ways, and each fails at the b.
// The search returns an empty result just as for no match, so a caller has to ask failure() to
// tell the two apart.
TEST(TextPattern, EndlessBacktrackingFailsInsteadOfPassingForNoMatch) {
    text::TextPattern pattern;
    ASSERT_TRUE(pattern.compile("(a+)+$"));
    text::TextRows rows;
    // Written by hand because 41 characters would wrap in a 20-column layout. The row ends in a
    // line feed, and the last entry of starts, 42, is the end of the text.
    rows.text = std::string(40, 'a') + "b\n";
    rows.starts = {0, static_cast<std::uint32_t>(rows.text.size())};
    text::PatternMatcher matcher(pattern);
    EXPECT_FALSE(matcher.first_match(rows, 0, 0));
    ASSERT_TRUE(matcher.failure());
    EXPECT_EQ(*matcher.failure(), "match limit exceeded");
}

// A match that backtracks without end is looked at from inside: the
// interrupt is asked every so many steps, giving up the match leaves no
// failure behind, and the steps it let through are a small part of what
// running to PCRE2's limit takes. Left to run, it still fails as before.
TEST(TextPattern, AnInterruptReachesInsideOneCostlyMatch) {
    text::TextPattern pattern;
    ASSERT_TRUE(pattern.compile("(a+)+$"));
    text::TextRows rows;
    rows.text = std::string(40, 'a') + "b\n";
    rows.starts = {0, static_cast<std::uint32_t>(rows.text.size())};

    int asked = 0;
    // Says stop on the third call only. The count staying at 3 shows that the interrupt is not
    // asked again once it has said so.
    text::PatternMatcher stopped(pattern, [&] { return ++asked == 3; });
    EXPECT_FALSE(stopped.first_match(rows, 0, 0));
    EXPECT_TRUE(stopped.interrupted());
    EXPECT_FALSE(stopped.failure());
    EXPECT_EQ(asked, 3);
    // The pattern would match this row at once, so finding nothing below shows that the matcher
    // refuses to search, not that the text lacks a match.
    const text::TextRows plain = rows_of("aaa\r\n");
    EXPECT_FALSE(stopped.first_match(plain, 0, 0)) << "a matcher given up takes no more";
    EXPECT_FALSE(stopped.last_match_before(plain, 0, 10));

    int asked_in_full = 0;
    // The count only goes up from 0, so this is false each time: it counts the calls and never
    // stops the match.
    text::PatternMatcher left_to_run(pattern, [&] { return ++asked_in_full < 0; });
    EXPECT_FALSE(left_to_run.first_match(rows, 0, 0));
    ASSERT_TRUE(left_to_run.failure());
    EXPECT_EQ(*left_to_run.failure(), "match limit exceeded");
    EXPECT_FALSE(left_to_run.interrupted());
    EXPECT_GT(asked_in_full, 10);
    // Compares steps, not time, so the result does not depend on the speed of the machine.
    EXPECT_GT(left_to_run.watched_steps(), 10 * stopped.watched_steps());
}

// Ordinary patterns find what they find without once asking the interrupt:
// they never reach the watched match and its cost.
TEST(TextPattern, OrdinaryPatternsNeverAskTheInterrupt) {
    std::string text;
    for (int line = 0; line < 5; ++line) text += "words and a needle on line " + std::to_string(line) + "\r\n";
    const text::TextRows rows = rows_of(text);
    for (const char* p : {"needle", "ne+dle.*\\d$", "(\\w+) on line", "[^x]*line 4", "zebra|\\bq"}) {
        text::TextPattern pattern;
        ASSERT_TRUE(pattern.compile(p)) << p;
        int asked = 0;
        text::PatternMatcher matcher(pattern, [&] { return ++asked < 0; });
        // The results of the three searches are dropped, as only the counters below matter here.
        matcher.may_match(rows);
        matcher.first_match(rows, 0, 0);
        matcher.last_match_before(rows, 9, 0);
        EXPECT_EQ(asked, 0) << p;
        EXPECT_EQ(matcher.watched_steps(), 0u) << p;
        EXPECT_FALSE(matcher.failure()) << p;
    }
}

// Only letters that stand for themselves count, also in a class or between \Q and \E. Letters of
// escapes, properties, hex digits, group names and verbs do not: \x{4A} is a J, yet gives no
// capital. Byte 0x90 is É, a capital, and 0x82 is é.
TEST(TextPattern, Smartcase) {
    const struct {
        const char* pattern;
        bool capital;
    } cases[] = {
        {"hello", false}, {"Hello", true}, {"\\S\\W\\D\\B", false}, {"\\p{Lu}\\P{Ll}\\pL", false},
        {"\\x{4A}\\xAB", false}, {"(?i)x", false}, {"(?<Name>x)", false}, {"(*UCP)x", false},
        {"\\QAB\\E", true}, {"[A-Z]", true}, {"\x90t\x90", true}, {"\x82t\x82", false},
    };
    for (const auto& c : cases) EXPECT_EQ(text::pattern_has_capital(c.pattern), c.capital) << c.pattern;
}

// A row-local pattern that matches in one row also matches when all rows are searched as one text.
// The refused ones can see or swallow the line feed after a row: "a(?!\s)" matches an a that ends
// its row, but fails once the line feed follows it.
TEST(TextPattern, RowLocalPatterns) {
    const struct {
        const char* pattern;
        bool row_local;
    } cases[] = {
        {"plain words", true}, {"^a.*b$", true}, {"(?:x|y)+\\b", true}, {"(?i)x(?s:.)", true},
        {"(?<name>a)\\k<name>", true}, {"[^x]*\\s+", true},
        {"a(?=b)", false}, {"a(?!\\s)", false}, {"(?<=a)b", false}, {"(?<!a)b", false}, {"\\Aa", false},
        {"a\\z", false}, {"a\\Z", false}, {"\\Ga", false}, {"a\\Kb", false}, {"(?>a\\s*)$", false},
        {"a\\s*+$", false}, {"a++", false}, {"a?+", false}, {"a{2}+", false}, {"(*SKIP)a", false},
        {"(?-m)^a", false}, {"(?^)a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(text::pattern_is_row_local(c.pattern), c.row_local) << c.pattern;
}

// The quick test over all rows at once never rejects a text that holds a
// match in one of its rows, whatever the pattern (those that are not row-local
// pass every text).
TEST(TextPattern, QuickTestNeverMissesAMatch) {
    const std::vector<std::string> patterns = {
        "ab", "a.b", "^b", "a$", "\\bab\\b", "a\\s*$", "^\\s*$", "[^a]+$", "a\\s+b", "(a|b)\\1", "b\\W*$",
        "a(?!b)", "a\\s*+$", "(?>a\\s*)$", "a\\z", "\\Ab", "^$", "\\S\\s\\S",
    };
    const std::vector<std::string> pieces = {"a", "b", " ", "ab", "\r\n", "\r\n\r\n", "\x1b[1m", "\x03" "2"};
    // The fixed seed repeats the same texts on each run with the same library, so the number in a
    // failure message leads back to its text.
    std::mt19937 random(777);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 12);
    for (const std::string& p : patterns) {
        text::TextPattern pattern;
        ASSERT_TRUE(pattern.compile(p)) << p;
        // One matcher serves all 400 texts, so state left over from an earlier search would show
        // up here too.
        text::PatternMatcher matcher(pattern);
        for (int n = 0; n < 400; ++n) {
            std::string text;
            for (int k = length(random); k > 0; --k) text += pieces[pick(random)];
            const text::TextRows rows = rows_of(text);
            // Checked in one direction only: the quick test may let through a text without a
            // match, which costs a search but loses nothing.
            if (matcher.first_match(rows, 0, 0)) {
                ASSERT_TRUE(matcher.may_match(rows)) << p << " in text #" << n;
            }
        }
    }
}

}  // namespace
