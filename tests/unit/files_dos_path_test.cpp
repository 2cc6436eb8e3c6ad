#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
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
