// The raw-byte check that lets a search pass over a message text without
// laying it out: it must never pass over a text whose rows hold a match,
// and it should pass over the common coloured texts that cannot.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "screen/text_renderer.h"
#include "text/raw_text_filter.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"

namespace {

constexpr int kColumns = 8;   // narrow, so that rows wrap inside words

bool rows_match(text::PatternMatcher& matcher, const std::string& text, int rows) {
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(kColumns) * static_cast<std::size_t>(rows), 0);
    screen::render_message_text(buffer, kColumns, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    text::TextRows laid_out;
    text::rows_from_buffer(buffer, kColumns, laid_out);
    return matcher.first_match(laid_out, 0, 0).has_value();
}

bool may_hold(const std::string& pattern_text, const std::string& text) {
    text::TextPattern pattern;
    EXPECT_TRUE(pattern.compile(pattern_text)) << pattern_text;
    EXPECT_TRUE(pattern.literal().has_value()) << pattern_text;
    return text::RawTextFilter(*pattern.literal())
        .may_hold({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

TEST(RawTextFilter, TextsItPassesOverAndTextsItLetsThrough) {
    const struct {
        const char* pattern;
        std::string text;
        bool may_hold;
    } cases[] = {
        {"abc", "xx abc yy\r\n", true},
        {"abc", "\x1b[1;31mno\x1b[0m match here\r\n", false},
        {"abc", "\x1b[1;31mLine 1\x1b[0m of abc\r\n", true},
        {"abc", "a\x1b[1mb\x1b[0mc\r\n", true},                // split by colours
        {"abc", "ab\x03" "4c\r\n", true},                      // by a colour code
        {"abc", "ab\x03" "1\x1b[0m\x1b[1;32mc\r\n", true},     // by several in a row
        {"abc", "ab\x03\x1b[0mc\r\n", false},                 // the code character is the ESC: "[0m" shows
        {"abc", "a\x01" "b\x1a" "c\r\n", true},                // by dropped transfer marks
        {"abc", "ab\x04Xc\r\n", true},                         // by a hidden byte
        {"abc", "ab\x1b[1mxc\r\n", false},                     // the glyphs that meet are no neighbours
        {"abc", "ab\r\nc\r\n", false},                         // a line end is no join
        {"abc", "ab\x1b[0mab\x1b[0mbc\r\n", false},
        {"Abc", "abc\r\n", false},                             // a capital: exact case
        {"Abc", "aB\x1b[0mC\r\n", false},
        {"abc", "AB\x1b[0mC\r\n", true},                       // smartcase: either case
        {"a c", "a\xff" "c\r\n", true},                        // 255 shows as a blank
        {"a c", "a\x1b[0m" "c\r\n", false},
        {"abc", "c\x1b[1;1Hab", true},                         // cursor moves: the characters are there
        {"abc", "c\x1b[1;1Hxx", false},                        // ... or they are not
        {"abc", "abX\bc", true},                               // a backspace overwrites
        {"abc", "aXc\rab", true},                              // a lone CR too
        {"a b", "a\n b", true},                                // a lone LF keeps the column: blanks
    };
    for (const auto& c : cases) EXPECT_EQ(may_hold(c.pattern, c.text), c.may_hold) << c.pattern << " in " << c.text;
}

// Against the real layout over many generated texts: wherever the rows
// hold a match, the check lets the text through.
TEST(RawTextFilter, NeverPassesOverATextWhoseRowsMatch) {
    const std::vector<std::string> patterns = {"ab", "abc", "a b", "b a", " ab", "cab", "Ab", "ab c", "a[0-9]bc", "ba+c"};
    const std::vector<std::string> pieces = {
        "a", "b", "c", "A", "B", " ", "ab", "bc", "abc", "xyzxyzx", "\r\n", "\r", "\n", "\b", "\t", "\x0c",
        "\x1b[1;31m", "\x1b[0m", "\x1b[m", "\x1b[", "\x1b" "x", "\x1b[2C", "\x1b[1;1H", "\x1b[K", "\x1b[s", "\x1b[u",
        "\x1b[1234567890123456789m", "\x03", "\x03" "4", "\x04", "\x01", "\x1a", "\x07", std::string(1, '\0'),
        "\xff", "\x82", "\x05", "1",
    };
    std::mt19937 random(2903);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 16);
    int matched = 0, passed_over = 0;
    for (const std::string& p : patterns) {
        text::TextPattern pattern;
        ASSERT_TRUE(pattern.compile(p)) << p;
        ASSERT_TRUE(pattern.literal().has_value()) << p;
        const text::RawTextFilter filter(*pattern.literal());
        text::PatternMatcher matcher(pattern);
        for (int n = 0; n < 4000; ++n) {
            std::string text;
            for (int k = length(random); k > 0; --k) text += pieces[pick(random)];
            const bool may = filter.may_hold({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
            if (rows_match(matcher, text, static_cast<int>(text.size()) + 1)) {
                ++matched;
                ASSERT_TRUE(may) << p << " in text #" << n << ": " << ::testing::PrintToString(text);
            } else if (!may) {
                ++passed_over;
            }
        }
    }
    // The cases are not all of one kind.
    EXPECT_GT(matched, 500);
    EXPECT_GT(passed_over, 5000);
}

}  // namespace
