// The start-up loaders of SYSPATHS.CFG, NETLOUPE.CFG and NET.0, from small
// host trees built here, and the settings record's codec.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/config.h"
#include "app/run_sequence.h"
#include "packet/failure.h"
#include "support/scoped_unset_env.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"

namespace {

// `text` in a blank-padded field of `width` bytes.
Bytes field(const std::string& text, std::size_t width, std::uint8_t pad = ' ') {
    // Starts from a full field of padding and copies the text over its front, so no terminator is
    // added. The copy stops at the shorter of the two lengths: "C:\BBS" in a 40-byte field gives 6
    // characters and 34 blanks, and a text longer than the field is cut.
    Bytes out(width, pad);
    std::memcpy(out.data(), text.data(), std::min(text.size(), width));
    return out;
}

void append(Bytes& to, const Bytes& more) { to.insert(to.end(), more.begin(), more.end()); }

// SYSPATHS.CFG: home at 0-39, host bytes at 40-79, net at 80-119, more host bytes after.
Bytes sys_paths(const Bytes& home, const Bytes& net, std::size_t size = 360) {
    // Both arguments must be exactly 40 bytes, or the fields after them move off their offsets.
    // The first resize fills bytes 120 to 359 with 0xAA, so a loader that reads past the net field
    // picks up junk that shows. The second cuts the file to the size wanted, 90 bytes for instance
    // leaving ten bytes of the net field.
    Bytes out = home;
    append(out, Bytes(40, 'H'));
    append(out, net);
    out.resize(360, 0xAA);
    out.resize(size);
    return out;
}

// NETLOUPE.CFG laid out by hand, so that the codec is checked against the
// format and not against itself.
Bytes settings_bytes(std::uint16_t swap_types, std::int16_t buffer_lines, const std::string& swap_dir,
                     std::uint8_t reserved_fill = 0x5A) {
    // The 166 bytes are 2 for the swap types, 2 for the line count, 81 for the directory and 81
    // reserved. The fill covers everything first and the fields are written over it, so it
    // survives from offset 85 to the end.
    Bytes out(166, reserved_fill);
    out[0] = static_cast<std::uint8_t>(swap_types);
    out[1] = static_cast<std::uint8_t>(swap_types >> 8);
    out[2] = static_cast<std::uint8_t>(buffer_lines);
    // The cast to unsigned comes before the shift so that a negative count gives its plain two's
    // complement bytes: -5 is 0xFFFB and is stored as FB FF.
    out[3] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(buffer_lines) >> 8);
    // Padding with NULs ends any directory of up to 80 characters inside the field; one of 81 or
    // more would leave it without a terminator.
    const Bytes dir = field(swap_dir, 81, 0);
    std::copy(dir.begin(), dir.end(), out.begin() + 4);
    return out;
}

// One NET.0 record: four bytes the program skips, then the name stored as the host stores it.
Bytes network_record(const Bytes& name12) {
    Bytes out = {0x01, 0x02, 0x03, 0x04};
    // The opposite of host::decode_name_byte, with the sum wrapping at 256. A blank is 0x20, which
    // becomes 0xB3 after the exclusive or and 0xC9 after adding 22.
    for (std::uint8_t b : name12) out.push_back(static_cast<std::uint8_t>((b ^ 0x93) + 22));
    return out;
}

// Fixture for the loader tests. It pairs an empty config with a temporary host tree, and a test
// writes the files it needs into the tree before it calls a loader. Tests of one loader alone set
// the home or net directory in the config by hand, so they need no SYSPATHS.CFG.
class ConfigTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
    }

    // The text of the failure that a loader expected to give up throws; the
    // program ends on it with status 255.
    template <typename Loader>
    std::string failure_text(Loader load) {
        // Catches packet::Failure and nothing else, so another exception still fails the test as
        // an unexpected one. If the loader returns, a failure is recorded and the empty text then
        // also fails the caller's comparison with its message.
        try {
            load();
        } catch (const packet::Failure& failure) {
            EXPECT_EQ(failure.status, 255) << failure.message;
            return failure.message;
        }
        ADD_FAILURE() << "the loader returned";
        return {};
    }

    host::HostConfig config;   // what the loaders fill, new for every test

    bool screen_shows(const std::string& text) const { return console->text().find(text) != std::string::npos; }

    // Host trees live under /tmp, so that their paths fit SYSPATHS.CFG's 40-byte fields.
    TempDir host{"/tmp"};
    // Must stay declared after `host`: members are initialised in the order of declaration, and
    // this one reads the path of the directory that `host` has made.
    std::string dir = host.path().string();
};

}  // namespace

TEST_F(ConfigTest, HostPathsComeFromSysPathsFoundThroughVbbs) {
    write_bytes(host.file("SYSPATHS.CFG"), sys_paths(field("C:\\VBBS", 40), field("C:\\VBBS\\NET", 40)));
    // VBBS may end with a backslash or not, and both spellings must lead to the same file. The
    // path has forward slashes and the loader joins with a backslash, so this also covers the
    // mapping of such mixed paths to the disk.
    for (const std::string& vbbs : {dir, dir + "\\"}) {
        ScopedEnv env("VBBS", vbbs);
        host::load_host_paths(config);
        EXPECT_EQ(config.paths.home_dir, "C:\\VBBS") << vbbs;
        EXPECT_EQ(config.paths.net_dir, "C:\\VBBS\\NET") << vbbs;
    }
}

TEST_F(ConfigTest, SysPathsFields) {
    struct Case {
        const char* what;
        Bytes file;
        std::string home, net;
    };
    const std::string forty(40, 'D');
    Bytes nul_ended = field("C:\\BBS", 40);
    // "C:\BBS" takes indexes 0 to 5, so the NUL replaces the first blank and 33 blanks still
    // follow it. The expected value shows that the name ends at the NUL and that nothing after it
    // counts.
    nul_ended[6] = 0;
    // In the 90-byte file the net field, which starts at 80, keeps ten bytes: "NET" and seven of
    // the N padding. In the 30-byte file the home field still has its name and 24 blanks, while
    // the net field is missing altogether and reads as empty.
    const Case cases[] = {
        {"blank-padded", sys_paths(field("C:\\BBS", 40), field("D:\\NET", 40)), "C:\\BBS", "D:\\NET"},
        {"forty characters", sys_paths(field(forty, 40), field(forty, 40)), forty, forty},
        {"ended by a NUL", sys_paths(nul_ended, nul_ended), "C:\\BBS", "C:\\BBS"},
        {"blank fields", sys_paths(field("", 40), field("", 40)), "", ""},
        // Bytes a short file does not have count as NULs.
        {"only 90 bytes", sys_paths(field("C:\\BBS", 40), field("NET", 40, 'N'), 90), "C:\\BBS", "NETNNNNNNN"},
        {"only 30 bytes", sys_paths(field("C:\\BBS", 40), field("", 40), 30), "C:\\BBS", ""},
        {"empty", {}, "", ""},
    };
    ScopedEnv env("VBBS", dir);
    // One config serves all the cases, so a loader that left a field alone when the file is short
    // or blank would show the value of the case before. The empty file, for example, has to clear
    // the home directory set by the 30-byte one.
    for (const Case& c : cases) {
        write_bytes(host.file("SYSPATHS.CFG"), c.file);
        host::load_host_paths(config);
        EXPECT_EQ(config.paths.home_dir, c.home) << c.what;
        EXPECT_EQ(config.paths.net_dir, c.net) << c.what;
    }
}

TEST_F(ConfigTest, WithoutVbbsSysPathsIsLookedForInTheCurrentDirectory) {
    write_bytes(host.file("SYSPATHS.CFG"), sys_paths(field("HOME", 40), field("NET", 40)));
    ScopedUnsetEnv no_vbbs("VBBS");
    // With VBBS unset the loader uses the bare file name, so the test has to move into the host
    // tree for the file to be found.
    ScopedCurrentDir cwd(host.path());
    host::load_host_paths(config);
    EXPECT_EQ(config.paths.home_dir, "HOME");
    EXPECT_EQ(config.paths.net_dir, "NET");
}

TEST_F(ConfigTest, MissingSysPathsNamesThePathTried) {
    struct Case {
        std::optional<std::string> vbbs;
        std::string message;
    };
    // A VBBS that is set but empty is not the same as none: the empty value still gets its
    // backslash and names the root, while the unset one gives the bare name. A trailing backslash
    // is not doubled.
    const Case cases[] = {
        {dir, "Can't open " + dir + "\\SYSPATHS.CFG"},
        {dir + "\\", "Can't open " + dir + "\\SYSPATHS.CFG"},
        {"", "Can't open \\SYSPATHS.CFG"},
        {std::nullopt, "Can't open SYSPATHS.CFG"},
    };
    // The host tree holds no SYSPATHS.CFG in this test, so moving there makes sure that the bare
    // name of the unset case finds nothing.
    ScopedCurrentDir cwd(host.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vbbs ? "VBBS=" + *c.vbbs : std::string("VBBS unset"));
        reset_screen(80, 25);
        // The variable is cleared first and then set again where the case has a value, so that a
        // VBBS in the environment of the test run cannot reach the unset case. Leaving the scope
        // undoes the two in reverse order.
        ScopedUnsetEnv no_vbbs("VBBS");
        std::optional<ScopedEnv> vbbs;
        if (c.vbbs) vbbs.emplace("VBBS", *c.vbbs);
        EXPECT_EQ(failure_text([this] { host::load_host_paths(config); }), c.message);
    }
}

TEST_F(ConfigTest, LongVbbsValueIsUsedWhole) {
    // Deeper than any fixed-size field would hold; the path is still built in full.
    std::string deep = dir;
    while (deep.size() < 200) deep += "/sub";
    // The loop adds four characters at a time until the path has 200 to 203. The 40-byte limit
    // belongs to the fields inside SYSPATHS.CFG and not to the directory the file is found in.
    std::filesystem::create_directories(deep);
    write_bytes(deep + "/SYSPATHS.CFG", sys_paths(field("DEEP", 40), field("NET", 40)));
    ScopedEnv env("VBBS", deep);
    host::load_host_paths(config);
    EXPECT_EQ(config.paths.home_dir, "DEEP");
}

TEST_F(ConfigTest, SettingsAreReadWithTheSwapDirectoryChosen) {
    ScopedUnsetEnv no_swapdir("SWAPDIR");
    // The two bytes of 0x0105 differ, so a loader that swapped them would give 0x0501 and fail.
    // 300 needs its high byte too, being 0x012C.
    write_bytes(host.file("NETLOUPE.CFG"), settings_bytes(0x0105, 300, "C:\\SWAP"));
    config.paths.home_dir = dir;
    host::load_settings(config);
    EXPECT_EQ(config.settings.swap_types, 0x0105);
    EXPECT_EQ(config.settings.buffer_lines, 300);
    EXPECT_STREQ(config.settings.swap_dir, "C:\\SWAP");
    EXPECT_EQ(config.settings.reserved[0], 0x5A);
    // The last reserved byte, at offset 85 + 80 = 165, which is also the last of the file.
    EXPECT_EQ(config.settings.reserved[80], 0x5A);
    EXPECT_EQ(app::screen_buffer_cells(config.settings.buffer_lines), 80u * 300u);
    EXPECT_EQ(config.swap_directory, "C:\\SWAP");

    // SWAPDIR goes before the file's directory.
    ScopedEnv swapdir("SWAPDIR", "/swap");
    host::load_settings(config);
    EXPECT_EQ(config.swap_directory, "/swap");
}

TEST_F(ConfigTest, BufferCellsDoNotWrapAt16Bits) {
    // The cell count is the screen width times the lines, and no 80-column screen is assumed: 132
    // times 1000 is 132000. Kept in 16 bits that would come out as 928.
    reset_screen(132, 43);
    write_bytes(host.file("NETLOUPE.CFG"), settings_bytes(0, 1000, ""));
    config.paths.home_dir = dir;
    host::load_settings(config);
    EXPECT_EQ(app::screen_buffer_cells(config.settings.buffer_lines), 132000u);
}

TEST(SwapDirectory, ChoiceOrder) {
    struct Case {
        const char* what;
        std::optional<std::string> swapdir, temp, tmp;
        const char* setting;
        std::string expected;
    };
    // Row by row the source that won before is taken away, so the next in rank has to win. An
    // empty setting counts as none, and a null pointer is accepted and treated the same way.
    const Case cases[] = {
        {"SWAPDIR before all", "/swap", "/temp", "/tmp1", "/setting", "/swap"},
        {"then the setting", std::nullopt, "/temp", "/tmp1", "/setting", "/setting"},
        {"then TEMP", std::nullopt, "/temp", "/tmp1", "", "/temp"},
        {"then TMP", std::nullopt, std::nullopt, "/tmp1", "", "/tmp1"},
        {"none of them", std::nullopt, std::nullopt, std::nullopt, "", ""},
        {"no setting at all", std::nullopt, std::nullopt, std::nullopt, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All three variables are cleared before a case sets its own, since TEMP or TMP may well
        // exist where the tests run and would then win in the last rows.
        ScopedUnsetEnv no_swapdir("SWAPDIR"), no_temp("TEMP"), no_tmp("TMP");
        std::optional<ScopedEnv> swapdir, temp, tmp;
        if (c.swapdir) swapdir.emplace("SWAPDIR", *c.swapdir);
        if (c.temp) temp.emplace("TEMP", *c.temp);
        if (c.tmp) tmp.emplace("TMP", *c.tmp);
        EXPECT_EQ(host::swap_directory_choice(c.setting), c.expected);
    }
}

TEST_F(ConfigTest, BadOrMissingSettings) {
    struct Case {
        const char* what;
        std::optional<Bytes> file;
    };
    // The file must have exactly 166 bytes. One byte more and one byte less are built from
    // otherwise good settings, so the length alone is what gets them refused.
    Bytes long_file = settings_bytes(0, 300, "");
    long_file.push_back(0);
    Bytes short_file = settings_bytes(0, 300, "");
    short_file.pop_back();
    const Case cases[] = {
        {"missing", std::nullopt},
        {"165 bytes", short_file},
        {"167 bytes", long_file},
        {"empty", Bytes{}},
        {"no buffer lines", settings_bytes(0, 0, "")},
        {"negative buffer lines", settings_bytes(0, -5, "")},
    };
    config.paths.home_dir = dir;
    for (const Case& c : cases) {
        reset_screen(80, 25);
        // The file of the previous case has to go, or "missing" would depend on its place in the
        // table. Removing a file that does not exist is no error here.
        std::filesystem::remove(host.file("NETLOUPE.CFG"));
        if (c.file) write_bytes(host.file("NETLOUPE.CFG"), *c.file);
        EXPECT_EQ(failure_text([this] { host::load_settings(config); }), "Bad or missing NETLOUPE.CFG - run NLCONF")
            << c.what;
    }
}

TEST_F(ConfigTest, SwapDirWithoutTerminatorStaysInItsField) {
    Bytes file = settings_bytes(0, 10, "", 'R');
    // Fills offsets 4 to 84, the whole directory field, leaving no NUL in it, with R in the
    // reserved bytes behind. The result has 80 characters because the last byte of the field gives
    // way to the terminator; an R in it would mean a read past the field.
    std::fill(file.begin() + 4, file.begin() + 85, 'S');
    write_bytes(host.file("NETLOUPE.CFG"), file);
    config.paths.home_dir = dir;
    host::load_settings(config);
    EXPECT_EQ(std::string(config.settings.swap_dir), std::string(80, 'S'));
}

TEST_F(ConfigTest, NetworkNamesFromNet0) {
    Bytes nul_ended = field("ZETA", 12);
    nul_ended[4] = 0;
    Bytes net0;
    append(net0, network_record(field("ALPHANET", 12)));
    // Twelve characters fill the name field, so there is neither a blank nor a NUL to stop at and
    // the name has to end with the field.
    append(net0, network_record(field("TWELVECHARSX", 12)));
    append(net0, network_record(nul_ended));
    append(net0, Bytes(8, 0x77));   // not a whole record: ignored
    write_bytes(host.file("NET.0"), net0);
    config.paths.net_dir = dir;
    host::load_network_table(config);

    // Network 0 has a built-in name and is not counted: three records give a count of 3 and the
    // numbers 1 to 3. Numbers outside the table, negative ones included, give an empty name.
    EXPECT_EQ(config.networks.network_count(), 3);
    const std::pair<int, std::string> names[] = {
        {-1, ""}, {0, "DIRECTmail"}, {1, "ALPHANET"}, {2, "TWELVECHARSX"}, {3, "ZETA"}, {4, ""}, {32767, ""},
    };
    for (const auto& [number, name] : names) EXPECT_EQ(config.networks.name_of(number), name) << number;
    // A table that holds nothing (none read yet) names nothing, not even network 0.
    EXPECT_STREQ(packet::NetworkTable{}.name_of(0), "");
}

TEST_F(ConfigTest, Net0RecordCounts) {
    struct Case {
        std::size_t bytes;
        int networks;
    };
    // Fewer than 16 bytes hold no network; 5000 records are more than a
    // 16-bit table of 20-byte slots could take.
    const Case cases[] = {{0, 0}, {15, 0}, {16, 1}, {40, 2}, {5000 * 16, 5000}};
    config.paths.net_dir = dir;
    for (const Case& c : cases) {
        Bytes net0;
        // Adds whole records while another 16 bytes fit, and the resize below pads the rest with
        // 0x20. For 40 bytes that is two records and 8 bytes of padding; for 15 it is padding
        // alone.
        for (std::size_t i = 0; net0.size() + 16 <= c.bytes; ++i)
            append(net0, network_record(field("NET" + std::to_string(i + 1), 12)));
        net0.resize(c.bytes, 0x20);
        write_bytes(host.file("NET.0"), net0);
        host::load_network_table(config);
        EXPECT_EQ(config.networks.network_count(), c.networks) << c.bytes;
        EXPECT_STREQ(config.networks.name_of(0), "DIRECTmail") << c.bytes;
        if (c.networks > 0) {
            EXPECT_EQ(config.networks.name_of(c.networks), "NET" + std::to_string(c.networks)) << c.bytes;
        }
        // The number after the last network has no name, so a partial record at the end has not
        // become an extra entry.
        EXPECT_STREQ(config.networks.name_of(c.networks + 1), "") << c.bytes;
    }
}

TEST_F(ConfigTest, MissingNet0NamesThePathTried) {
    config.paths.net_dir = dir;
    EXPECT_EQ(failure_text([this] { host::load_network_table(config); }), "Can't open " + dir + "\\NET.0");
}

TEST(NetworkNameCoding, DecodesWhatTheHostStores) {
    EXPECT_EQ(host::decode_name_byte(0xC9), ' ');
    EXPECT_EQ(host::decode_name_byte(0xE8), 'A');
    // Runs through all 256 values because the sum can wrap: 0x7F becomes 0xEC, and adding 22 gives
    // 0x102, stored as 0x02. The decoder has to subtract with the same wrap to get back to 0x7F.
    for (int b = 0; b < 256; ++b) {
        const auto stored = static_cast<std::uint8_t>(((b ^ 0x93) + 22) & 0xFF);
        EXPECT_EQ(host::decode_name_byte(stored), b);
    }
}

TEST(SettingsCodec, FieldsAtTheirOffsetsLittleEndian) {
    // Both numbers have their top bit set, to catch a mix-up of signed and unsigned: 0xA1B2 is
    // stored as B2 A1 and must stay positive, -2 is stored as FE FF and must stay negative.
    Bytes bytes = settings_bytes(0xA1B2, -2, "D:\\TEMP");
    // Gives each reserved byte its own offset as its value, so that a shift by one byte shows at
    // once: reserved[0] must be 85 and reserved[80] must be 165.
    for (std::size_t i = 85; i < 166; ++i) bytes[i] = static_cast<std::uint8_t>(i);
    bytes[4 + 20] = 'x';   // after the terminator: kept as it stands

    host::ProgramSettings decoded;
    host::decode_settings(bytes.data(), decoded);
    EXPECT_EQ(decoded.swap_types, 0xA1B2);
    EXPECT_EQ(decoded.buffer_lines, -2);
    EXPECT_STREQ(decoded.swap_dir, "D:\\TEMP");
    EXPECT_EQ(decoded.reserved[0], 85);
    EXPECT_EQ(decoded.reserved[80], 165);

    // The fill value 0xEE occurs nowhere in the expected bytes, so a byte that the encoder fails
    // to write makes the comparison fail.
    Bytes encoded(166, 0xEE);
    host::encode_settings(decoded, encoded.data());
    EXPECT_EQ(encoded, bytes);
}
