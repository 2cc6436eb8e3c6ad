// The rows a find matches: read back from a rendered buffer, and worked out
// from the raw text without rendering, which must give the very same rows.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "screen/text_renderer.h"
#include "text/text_rows.h"

using namespace std::string_literals;

namespace {

constexpr int kColumns = 10;
constexpr int kRows = 4;

std::span<const std::uint8_t> bytes_of(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::vector<std::string> rows_list(const text::TextRows& rows) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < rows.count(); ++i) out.emplace_back(rows.row(i));
    return out;
}

std::vector<std::string> rendered_rows(const std::string& text, int columns = kColumns, int rows = kRows) {
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(columns) * rows, 0);
    screen::render_message_text(buffer, columns, bytes_of(text));
    text::TextRows out;
    text::rows_from_buffer(buffer, columns, out);
    return rows_list(out);
}

std::string joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& row : rows) out += "[" + row + "]";
    return out;
}

TEST(TextRows, FromBufferAsTheReaderSeesThem) {
    // Glyphs as UTF-8, blanks at a row's end and blank rows at the end left
    // out, a blank row between two lines kept; bytes 0 and 255 show as blanks.
    EXPECT_EQ(rendered_rows("caf\x82 \x05\r\n\r\nend  \x00\xFF\r\n\r\n"s),
              (std::vector<std::string>{"café ♣", "", "end"}));
    EXPECT_EQ(rendered_rows(""), std::vector<std::string>{});
    // A line of exactly a row's width wraps into an empty row before the next.
    EXPECT_EQ(rendered_rows("0123456789\r\nnext"), (std::vector<std::string>{"0123456789", "", "next"}));
}

struct ProjectionCase {
    const char* name;
    std::string text;
};

// Texts the projection must lay out exactly as the renderer does.
const ProjectionCase kForwardTexts[] = {
    {"plain lines", "Hello\r\nworld\r\n"},
    {"last line without a line end", "one\r\ntwo"},
    {"colour codes inside a word", "he\x03" "1l\x03" "Alo\r\n"},
    {"ANSI colours inside a word", "he\x1b[1;31mll\x1b[0mo\r\n"},
    {"unfinished and unknown sequences", "a\x1b[?25hbc\x1bXd\x1b[12"},
    {"hidden marker", "a\x04" "0bc\x04" "d\r\n"},
    {"dropped bytes", "a\x01\x02\x07\x09\x1a" "b"},
    {"carriage return overwrites", "abcdef\rXY\r\n"},
    {"line feed keeps the column", "abc\ndef\r\n"},
    {"long line wraps", "0123456789abcdefghij!"},
    {"text runs past the buffer", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n"},
    {"last cell ends rendering", "0123456789012345678901234567890123456789more"},
    {"line feed past the last row", "1\n\n\n\n\nx"},
    {"backspace inside a row", "abc\x08\x08X\r\n"},
    {"backspace at the first cell", "\x08" "a"},
    {"erase rest of row", "abcdef\r\x1b[3C\x1b[K\r\n"},
    {"cursor forward and down", "a\x1b[3Cb\x1b[2Bc"},
    {"cursor position to a later row", "top\x1b[3;5Hx"},
    {"cursor position on the same row", "abcdef\x1b[1;3Hz"},
    {"saved position on the same row", "ab\x1b[scd\x1b[uX"},
    {"clear screen before any line", "junk\x1b[2Jclean\r\n"},
    {"form feed before any line", "junk\x0cclean"},
    {"code page 437 glyphs", "\xc9\xcd\xbb \x82t\x82\r\n\x05\x7f\xff"},
    {"nul inside a sequence", "a\x1b[1\x00" "bc"},
};

class Projection : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(Projection, GivesTheRenderedRows) {
    const ProjectionCase& c = GetParam();
    text::TextRows projected;
    ASSERT_TRUE(text::project_text_rows(bytes_of(c.text), kColumns, kRows, projected)) << c.name;
    EXPECT_EQ(joined(rows_list(projected)), joined(rendered_rows(c.text))) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ForwardTexts, Projection, ::testing::ValuesIn(kForwardTexts),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

TEST(Projection, LeavesTextsThatGoBackToARowToTheRenderer) {
    const ProjectionCase cases[] = {
        {"cursor up", "one\r\ntwo\x1b[Ax"},
        {"cursor position to an earlier row", "one\r\ntwo\x1b[1;1Hx"},
        {"restore to an earlier row", "\x1b[sone\r\ntwo\x1b[ux"},
        {"backspace from column 0", "one\r\n\x08x"},
        {"form feed after a line", "one\r\ntwo\x0cx"},
        {"clear screen after a line", "one\r\ntwo\x1b[2Jx"},
    };
    for (const ProjectionCase& c : cases) {
        text::TextRows projected;
        EXPECT_FALSE(text::project_text_rows(bytes_of(c.text), kColumns, kRows, projected)) << c.name;
    }
}

// Random texts from pieces that move, wrap, colour and erase: wherever the
// projection gives rows, they are the rendered ones.
TEST(Projection, AgreesWithTheRendererOnRandomTexts) {
    const std::vector<std::string> pieces = {
        "a", "Bc", "word ", " ", "\r\n", "\r", "\n", "\x08", "\x03" "4", "\x03", "\x04", "\x04x", "\x0c",
        "\x1b[1;31m", "\x1b[m", "\x1b[K", "\x1b[2J", "\x1b[3C", "\x1b[2B", "\x1b[A", "\x1b[D", "\x1b[s",
        "\x1b[u", "\x1b[2;4H", "\x1b[H", "\x1b[?7h", "\x1b", "\x1bx", "\x82", "\x00"s, "\xff", "\x01", "\x09",
        "0123456789", "\x1b[99B", "\x1b[99C",
    };
    std::mt19937 random(12345);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 30);
    int projected_count = 0;
    for (int n = 0; n < 5000; ++n) {
        std::string text;
        for (int k = length(random); k > 0; --k) text += pieces[pick(random)];
        text::TextRows projected;
        if (!text::project_text_rows(bytes_of(text), kColumns, kRows, projected)) continue;
        ++projected_count;
        ASSERT_EQ(joined(rows_list(projected)), joined(rendered_rows(text))) << "text #" << n;
    }
    // Most texts only write forward; the check must not pass on none.
    EXPECT_GT(projected_count, 1000);
}

// The same for texts of the most common kind, plain lines coloured by colour
// codes and ESC [ m, which take a quicker way than the rest.
TEST(Projection, AgreesWithTheRendererOnRandomPlainTexts) {
    const std::vector<std::string> pieces = {
        "a", "Bc", "word ", " ", "  ", "\r\n", "\x03" "4", "\x03", "\x1b[1;31m", "\x1b[m", "\x1b[0;1;33;44m",
        "\x1b[1;2;3;4;5;6;7;8;9m", "\x1b[11;22;33;44;55;66;777m", "\x1b[11;22;33;44;55;66;77m",
        "\x01", "\x02", "\x07", "\x09", "\x1a", "0123456", "~",
    };
    std::mt19937 random(4242);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 25);
    for (int n = 0; n < 5000; ++n) {
        std::string text;
        for (int k = length(random); k > 0; --k) text += pieces[pick(random)];
        if (n % 3 == 0) text += "\r";   // a last CR without LF
        text::TextRows projected;
        ASSERT_TRUE(text::project_text_rows(bytes_of(text), kColumns, kRows, projected)) << "text #" << n;
        ASSERT_EQ(joined(rows_list(projected)), joined(rendered_rows(text))) << "text #" << n;
    }
}

TEST(Projection, HasAsManyRowsAsTheBufferAtMost) {
    std::string text;
    for (int i = 0; i < 500; ++i) text += "line " + std::to_string(i) + "\r\n";
    text::TextRows projected;
    ASSERT_TRUE(text::project_text_rows(bytes_of(text), 80, 100, projected));
    ASSERT_EQ(projected.count(), 100u);
    EXPECT_EQ(projected.row(99), "line 99");
    EXPECT_EQ(joined(rows_list(projected)), joined(rendered_rows(text, 80, 100)));
}

}  // namespace
