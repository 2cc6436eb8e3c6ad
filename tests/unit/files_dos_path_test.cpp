#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/files.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;
using platform::resolve_path;

class DosPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir.path() / "Host" / "Net");
        write_text(dir.file("Host/Net/p0000012.345"), "x");
    }
    TempDir dir;
};

TEST_F(DosPathTest, DriveLetterStandsForItsDirectory) {
    ScopedEnv drive("NETLOUPE_DRIVE_C", dir.path().string());
    EXPECT_EQ(resolve_path("C:\\Host\\Net\\p0000012.345"), dir.file("Host/Net/p0000012.345"));
    // Lower-case drive letters and a missing first backslash mean the same.
    EXPECT_EQ(resolve_path("c:Host\\Net"), dir.file("Host/Net"));
    EXPECT_EQ(resolve_path("C:\\"), dir.path().string());
}

TEST_F(DosPathTest, DriveWithoutVariableStartsAtRoot) {
    ::unsetenv("NETLOUPE_DRIVE_Q");
    const std::string inside = dir.path().string().substr(1);   // without the leading "/"
    std::string dos = "Q:\\" + inside + "\\HOST\\NET";
    for (char& c : dos)
        if (c == '/') c = '\\';
    EXPECT_EQ(resolve_path(dos), dir.file("Host/Net"));
    EXPECT_EQ(resolve_path("Q:\\no\\such\\FILE"), "/no/such/FILE");
}

TEST_F(DosPathTest, NamesAreFoundWithoutRegardToCase) {
    const std::string base = dir.path().string();
    EXPECT_EQ(resolve_path(base + "\\HOST\\net\\P0000012.345"), dir.file("Host/Net/p0000012.345"));
    // A name that exists in its exact case is taken as it is.
    EXPECT_EQ(resolve_path(base + "/Host/Net/p0000012.345"), dir.file("Host/Net/p0000012.345"));
}

TEST_F(DosPathTest, MissingComponentsKeepTheGivenCase) {
    const std::string base = dir.path().string();
    EXPECT_EQ(resolve_path(base + "\\HOST\\NEW\\NETLOUPE.TMP"), dir.file("Host/NEW/NETLOUPE.TMP"));
    EXPECT_EQ(resolve_path(base + "\\host\\net\\Q0000012.345"), dir.file("Host/Net/Q0000012.345"));
}

TEST_F(DosPathTest, PlainLinuxPathsAreUnchanged) {
    EXPECT_EQ(resolve_path("/usr/bin"), "/usr/bin");
    EXPECT_EQ(resolve_path("/"), "/");
    ScopedCurrentDir cwd(dir.path());
    EXPECT_EQ(resolve_path("NETLOUPE.TMP"), "NETLOUPE.TMP");
    EXPECT_EQ(resolve_path("host\\net\\P0000012.345"), "Host/Net/p0000012.345");
    EXPECT_EQ(resolve_path("./Host/../Host/Net"), "./Host/../Host/Net");
}

TEST_F(DosPathTest, SeveralCaseMatchesPickTheSameOneEveryTime) {
    fs::create_directory(dir.path() / "dup");
    write_text(dir.file("dup/b.txt"), "lower");
    write_text(dir.file("dup/B.TXT"), "upper");
    EXPECT_EQ(resolve_path(dir.file("dup") + "\\b.Txt"), dir.file("dup/B.TXT"));
}

// Each component is looked up on its own, in the directory the ones before it
// gave, and only a whole name equal but for case is taken: a prefix or a
// longer name is another file, and the rest of the path keeps the given case.
TEST_F(DosPathTest, OnlyAWholeNameEqualButForCaseMatches) {
    fs::create_directories(dir.path() / "Host" / "Netmail");
    struct Case {
        const char* what;
        const char* dos;
        const char* linux_path;
    };
    const Case cases[] = {
        {"upper case", "\\HOST\\NET\\P0000012.345", "Host/Net/p0000012.345"},
        {"lower case", "\\host\\net\\p0000012.345", "Host/Net/p0000012.345"},
        {"mixed case", "\\hOsT\\nEt\\P0000012.345", "Host/Net/p0000012.345"},
        {"a prefix of the file's name", "\\HOST\\NET\\P0000012.34", "Host/Net/P0000012.34"},
        {"the file's name and more", "\\HOST\\NET\\P0000012.3456", "Host/Net/P0000012.3456"},
        {"a prefix of a directory's name", "\\HOS\\NET", "HOS/NET"},
        {"a directory's name and more", "\\HOSTS\\NET", "HOSTS/NET"},
        {"a name that another begins with", "\\HOST\\NETMAIL", "Host/Netmail"},
        {"the shorter of two such names", "\\HOST\\NET", "Host/Net"},
        {"a file's name used as a directory", "\\HOST\\NET\\P0000012.345\\X", "Host/Net/p0000012.345/X"},
    };
    const std::string base = dir.path().string();
    for (const Case& c : cases)
        EXPECT_EQ(resolve_path(base + c.dos), dir.file(c.linux_path)) << c.what << ": " << c.dos;
}
