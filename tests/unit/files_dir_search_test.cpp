/*
 * Checks DOS wildcard matching by itself and then the directory search that takes such patterns.
 * The search tests write real files into a temporary directory and compare the names, sizes and
 * DOS time stamps that come back. Results depend on the process's time zone, so the last test sets
 * TZ, has it read with tzset, and undoes both at its end.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>

#include "platform/files/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

TEST(WildcardTest, DosPatterns) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // Brackets are ordinary characters here, and "*.*" also takes a name without a dot. The long
    // row of stars can't match, and a matcher that tried every way to split the name among them
    // would hardly finish.
    const Case cases[] = {
        {"?0000012.345", "Q0000012.345", true},   {"?0000012.345", "q0000012.345", true},
        {"?0000012.345", "Q0000012.346", false},  {"?0000012.345", "QQ0000012.345", false},
        {"?0000012.345", "Q0000012.34", false},   {"?0000012.345", "Q0000012.3456", false},
        {"net.*", "NET.12", true},                {"NET.0", "net.0", true},
        {"*.*", "NET.0", true},                   {"*.*", "README", true},
        {"NET.*", "NET", true},                   {"NET.*", "NET.12", true},
        {"NET.*", "NETS", false},                 {"*", "anything.at.all", true},
        {"*.ZIP", "z0000012.zip", true},          {"*.ZIP", "z0000012.zipx", false},
        {"A*B*C", "AxxBxxC", true},               {"A*B*C", "AxxCxxB", false},
        {"", "", true},                           {"", "X", false},
        {"[A].TXT", "[a].txt", true},             {"[A].TXT", "A.TXT", false},
        {"****************************x", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::wildcard_match(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

TEST(FindFilesTest, MatchingRegularFilesUpperCasedAndSorted) {
    TempDir dir;
    write_text(dir.file("q0000012.345"), "12345");
    write_text(dir.file("A0000012.345"), "1");
    write_text(dir.file("a0000013.345"), "1");
    fs::create_directory(dir.path() / "D0000012.345");   // a directory is no packet
    const auto found = platform::find_files(dir.path().string(), "?0000012.345");
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].name, "A0000012.345");
    EXPECT_EQ(found[1].name, "Q0000012.345");
    EXPECT_EQ(found[1].size, 5);
    // A missing directory gives an empty result, not an error.
    EXPECT_TRUE(platform::find_files(dir.file("missing"), "*").empty());
}

TEST(FindFilesTest, TheDirectoryIsFoundWithoutRegardToCase) {
    TempDir dir;
    fs::create_directories(dir.path() / "Host" / "Net");
    write_text(dir.file("Host/Net/p0000012.345"), "x");
    const auto found = platform::find_files(dir.path().string() + "\\HOST\\net", "P*.345");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].name, "P0000012.345");
}

TEST(FindFilesTest, DosTimeAndDateInLocalTime) {
    ScopedEnv tz("TZ", "UTC-2");   // two hours east of UTC
    ::tzset();
    TempDir dir;
    write_text(dir.file("x.txt"), "");
    // 2024-02-29 22:30:45 UTC is 2024-03-01 00:30:45 local.
    const std::time_t when = 1709245845;
    // The first entry is the access time and the second the modification time, which is the one
    // checked below.
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("x.txt").c_str(), times, 0), 0);

    const auto found = platform::find_files(dir.path().string(), "*.TXT");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].modified, when);
    // Year since 1980 from bit 9, month from bit 5, then the day: 22528 + 96 + 1 = 22625.
    EXPECT_EQ(found[0].dos_date, ((2024 - 1980) << 9) | (3 << 5) | 1);
    // Seconds are kept in steps of two, so 45 becomes 22 and the odd second is lost: 960 + 22 =
    // 982.
    EXPECT_EQ(found[0].dos_time, (0 << 11) | (30 << 5) | (45 / 2));

    // Before 1980 a DOS date cannot go: held at 1980-01-01.
    struct timespec old_times[2] = {{0, 0}, {0, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("x.txt").c_str(), old_times, 0), 0);
    const auto old = platform::find_files(dir.path().string(), "*.TXT");
    ASSERT_EQ(old.size(), 1u);
    EXPECT_EQ(old[0].dos_date, (1 << 5) | 1);
    ::unsetenv("TZ");
    ::tzset();
}
