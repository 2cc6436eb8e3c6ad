// Extract: the bytes of the file, the name box, and what happens to new,
// existing and unwritable files.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "packet/message_record.h"
#include "screen/keyboard.h"
#include "support/file_size_limit.h"
#include "support/non_regular_files.h"
#include "support/viewer_command_test.h"
#include "viewer/extract.h"
#include "viewer/viewer.h"

namespace {

namespace key = screen::key;

// Checks extracting a message to a file on three levels: the bytes built from a header, an address
// block and a text; the name box driven by scripted keys; and the whole viewer. The box tests
// queue the full key script first, because the extract reads keys until it is done, then compare
// the file on disk, the screen and the outcome. What the box shows midway is caught by the
// keyboard's before_key hook, which has to be set before the call. The expected files are built
// with the same byte function, whose exact output is pinned separately by literal strings.
struct Message {
    packet::MessageHeader header;
    packet::AddressBlock address;
    std::vector<std::uint8_t> text;
};

// The sender is on network 1 and the recipient on network 0, which index the table the tests pass:
// with {"DIRECTmail", "VBBSNET"} the From line ends in VBBSNET and the To line in DIRECTmail. The
// recipient's node is set even without a recipient, so the cases also show that a node alone
// brings no To line.
Message make_message(const std::string& to_name, std::uint32_t to_user, const std::string& text) {
    Message m;
    std::string("Weekly report").copy(m.address.title, 64);
    std::string("SYSOP").copy(m.address.from_name, 40);
    std::string("1234").copy(m.address.from_node, 80);
    to_name.copy(m.address.to_name, 40);
    std::string("56").copy(m.address.to_node, 80);
    m.header.from_user = 1;
    m.header.from_net = 1;
    m.header.to_user = to_user;
    m.header.to_net = 0;
    m.text.assign(text.begin(), text.end());
    return m;
}

// The keyboard bytes the keys stand for (two for an extended key).
std::size_t key_bytes(const std::vector<int>& keys) {
    std::size_t n = 0;
    // Extended keys are the negative codes. The count has to be in bytes because it is compared
    // with keys_left(), which counts bytes: {'A'} gives 1, and a script with one extended key
    // gives one more than its number of keys.
    for (int k : keys) n += k < 0 ? 2 : 1;
    return n;
}

TEST(ExtractBytes, HeaderLinesThenTheTextAsStored) {
    const packet::NetworkTable networks{{"DIRECTmail", "VBBSNET"}};
    struct Case {
        const char* name;
        Message message;
        std::string bytes;
    };
    // Network 7 lies past the two-name table: the name comes out empty, but the space before it
    // stays, so the line ends in "@1234 " and the line end.
    Message unknown_net = make_message("", 0, "x");
    unknown_net.header.from_net = 7;
    // A To line needs a name or a user number; here the number 9 alone brings it. On the From side
    // both the name and the number are taken away, which leaves only the node and the network.
    Message no_names = make_message("", 9, "");
    no_names.address.from_name[0] = '\0';
    no_names.header.from_user = 0;
    const std::string coded = "\x03" "1Hi \x1b[1;31mred\x1b[0m\r\n\x00\x1a end";
    const Case cases[] = {
        {"no recipient: Title and From only", make_message("", 0, "Hello\r\n"),
         "Title     : Weekly report\r\nFrom      : SYSOP #1 @1234 VBBSNET\r\nHello\r\n"},
        {"recipient with a user number", make_message("BOB", 42, "Hello\r\n"),
         "Title     : Weekly report\r\n\r\nTo        : BOB #42 @56 DIRECTmail\r\n"
         "From      : SYSOP #1 @1234 VBBSNET\r\nHello\r\n"},
        {"recipient by name only", make_message("BOB", 0, ""),
         "Title     : Weekly report\r\n\r\nTo        : BOB @56 DIRECTmail\r\nFrom      : SYSOP #1 @1234 VBBSNET\r\n"},
        {"no names: no blank before the user part", no_names,
         "Title     : Weekly report\r\n\r\nTo        : #9 @56 DIRECTmail\r\nFrom      : @1234 VBBSNET\r\n"},
        {"network outside the table", unknown_net,
         "Title     : Weekly report\r\nFrom      : SYSOP #1 @1234 \r\nx"},
        {"colour codes, ANSI and control bytes unchanged", make_message("", 0, coded),
         "Title     : Weekly report\r\nFrom      : SYSOP #1 @1234 VBBSNET\r\n" + coded},
    };
    for (const Case& c : cases) {
        // Names the failing case in the output, as all of them share one expectation.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(viewer::extract_file_bytes(c.message.header, c.message.address, c.message.text, networks), c.bytes);
    }
}

TEST(ExtractBytes, LongTitleAndHighUserNumbersWhole) {
    Message m = make_message("", 0, "");
    // 64 characters are all that copy takes below, so the title has to come out neither cut nor
    // with anything after it.
    const std::string title(64, 'T');
    title.copy(m.address.title, 64);
    // Above 2147483647, the largest signed 32-bit value: printed as signed it would read
    // -294967296.
    m.header.from_user = 4000000000u;   // shown unsigned
    const std::string bytes = viewer::extract_file_bytes(m.header, m.address, m.text, packet::NetworkTable{});
    EXPECT_EQ(bytes, "Title     : " + title + "\r\nFrom      : SYSOP #4000000000 @1234 \r\n");
}

// Drives the name box with a key script and keeps the last failure text, so that a test can check
// the return value and the reason separately.
class Extract : public ViewerCommandTest {
protected:
    // Types `name` and Enter, then the `answers`, and extracts `message`;
    // whether a file was written (`failure` keeps why not).
    bool extract(const std::string& name, const std::vector<int>& answers = {}) {
        // The carriage return is Enter, which ends the name; the answers after it are for the
        // question about an existing file or for the key that closes a message.
        type(name + "\r");
        for (int k : answers) keyboard->add_key(k);
        const viewer::ExtractOutcome outcome =
            viewer::extract_message(message.header, message.address, message.text, networks());
        // An unread key means that a question the test counted on was not asked, or that the box
        // closed too early.
        EXPECT_EQ(keyboard->keys_left(), 0u);
        failure = outcome.failure;
        return outcome.written;
    }
    const packet::NetworkTable& networks() const { return viewing.networks; }
    std::string expected() const {
        // Good for checking where the bytes go and what is kept around them, not the bytes
        // themselves: a mistake in the layout would show on both sides.
        return viewer::extract_file_bytes(message.header, message.address, message.text, viewing.networks);
    }
    // The box's first inner row when a key is awaited with `keys_left` bytes
    // of the script left.
    // The box's first inner row, and its second into `reason` when given.
    void watch_message_row(std::size_t keys_left, std::string& seen, std::string* reason = nullptr) {
        // The hook keeps references to the caller's strings, so they must outlive it; tests that
        // make them inside a loop clear the hook before the next round. The box's left border is
        // in column 5, so its 68 inner cells start at column 6.
        keyboard->before_key = [this, keys_left, &seen, reason] {
            if (keyboard->keys_left() != keys_left) return;
            seen = chars(6, 11, 68);
            if (reason != nullptr) *reason = chars(6, 12, 68);
        };
    }

    // A name with user number 0, so the extract has a To line without a "#" part.
    Message message = make_message("BOB", 0, "Line one\r\nLine two\r\n");
    std::string failure;   // of the last extract
};

TEST_F(Extract, AsksForTheNameInAMagentaBoxAndPutsTheScreenBack) {
    // A pattern over the whole screen makes any cell the box fails to put back show up in the
    // comparison at the end.
    console->fill_pattern();
    const std::string before = console->text();
    std::vector<std::string> box;
    at_first_key([&] {
        for (int r = 10; r <= 13; ++r) box.push_back(chars(5, r, 70));
        EXPECT_EQ(console->attr_at(5, 10), 0x5F);
        EXPECT_EQ(console->attr_at(6, 12), 0x70);   // the field
    });
    EXPECT_TRUE(extract("out.txt"));
    ASSERT_EQ(box.size(), 4u);
    EXPECT_EQ(box[0], "\xDA" + std::string(68, '\xC4') + "\xBF");
    // 15 characters of prompt and 53 spaces fill the 68 cells between the borders, 70 with them.
    EXPECT_EQ(box[1], "\xB3" "Enter filename:" + std::string(53, ' ') + "\xB3");
    // The first key has not been read yet, so the field is still empty and all 68 cells show the
    // fill character.
    EXPECT_EQ(box[2], "\xB3" + std::string(68, '\xB0') + "\xB3");
    EXPECT_EQ(box[3], "\xC0" + std::string(68, '\xC4') + "\xD9");
    EXPECT_EQ(console->text(), before);
    EXPECT_EQ(screen::writer.attribute, 0x07);
}

// A name typed in lower case is the upper-case file name; one given as a DOS
// path goes through the drive's directory and matches what exists in any case.
TEST_F(Extract, NewFileUnderTheUpperCaseNameAndDosPaths) {
    EXPECT_TRUE(extract("out.txt"));
    EXPECT_EQ(read_text(dir.file("OUT.TXT")), expected());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));

    std::filesystem::create_directory(dir.path() / "Mail");
    // Makes x: stand for the test's directory, so the path goes through "Mail" although it is
    // typed as "mail"; the new file's own name still turns upper case.
    const ScopedEnv drive("NETLOUPE_DRIVE_X", dir.path().string());
    EXPECT_TRUE(extract("x:\\mail\\saved.msg"));
    EXPECT_EQ(read_text(dir.file("Mail/SAVED.MSG")), expected());
}

TEST_F(Extract, ExistingFileAppendedOverwrittenOrLeft) {
    const std::string path = dir.file("OUT.TXT");
    struct Case {
        const char* name;
        std::vector<int> answers;
        bool written;
        std::string content;
    };
    const std::string old = "old\r\n";
    const Case cases[] = {
        {"A appends", {'A'}, true, old + expected()},
        {"a in lower case", {'a'}, true, old + expected()},
        {"O overwrites", {'o'}, true, expected()},
        {"Q leaves it", {'q'}, false, old},
        {"other keys are ignored until one of A, O, Q", {'x', key::enter, key::esc, 'Y', key::del, 'Q'}, false, old},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs the old content afresh, since the one before may have changed the file.
        write_text(path, old);
        std::string question;
        // Once the name and Enter are read, just the answers are left, so their byte count marks
        // the moment the question is up.
        watch_message_row(key_bytes(c.answers), question);   // the question waits for its first key
        EXPECT_EQ(extract("out.txt", c.answers), c.written);
        keyboard->before_key = nullptr;
        EXPECT_EQ(read_text(path), c.content);
        const std::string asked = "File exists.  (A)ppend, (O)verwrite, or (Q)uit? ";
        // Compares the start of the row only; what follows the question is left open.
        EXPECT_EQ(question.substr(0, asked.size()), asked);
    }
}

TEST_F(Extract, AppendingTwiceGivesBothExtractsOneAfterTheOther) {
    // No answer is queued, as a new file brings no question; the second extract finds the file and
    // needs the 'a'.
    EXPECT_TRUE(extract("twice.txt"));
    EXPECT_TRUE(extract("twice.txt", {'a'}));
    EXPECT_EQ(read_text(dir.file("TWICE.TXT")), expected() + expected());
}

TEST_F(Extract, QuestionShowsTheNormalCursorThenHidesIt) {
    write_text(dir.file("OUT.TXT"), "old");
    std::vector<platform::CursorShape> shapes;
    keyboard->before_key = [&] { shapes.push_back(console->cursor_shape()); };
    // 'z' is no answer, so the question waits twice, and the last two shapes recorded belong to
    // it: one before 'z', one before 'o'.
    EXPECT_TRUE(extract("out.txt", {'z', 'o'}));
    // Stops the test here when there are fewer, as size() - 2 is unsigned and would wrap round.
    ASSERT_GE(shapes.size(), 2u);
    EXPECT_EQ(shapes[shapes.size() - 2], platform::CursorShape::normal);
    EXPECT_EQ(shapes.back(), platform::CursorShape::normal);
    EXPECT_EQ(console->cursor_shape(), platform::CursorShape::hidden);
}

TEST_F(Extract, EmptyNameOrEscWritesNothing) {
    EXPECT_FALSE(extract(""));
    type("abc");
    // Calls the extract directly below, because the helper would add Enter after the name and this
    // one is given up with Esc.
    press({key::esc});
    const viewer::ExtractOutcome outcome =
        viewer::extract_message(message.header, message.address, message.text, networks());
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.failure, "") << "nothing failed";
    // Still the reason from the empty name above, as the direct call does not set it.
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Extract, FailuresAreShownInTheBoxAndCountAsNotWritten) {
    struct Case {
        const char* name;
        std::string typed;
        std::vector<int> answers;
        const char* shown;
        const char* failure;   // for the status line
    };
    std::filesystem::create_directory(dir.path() / "FOLDER");
    ASSERT_TRUE(make_special_file(dir.file("PIPE"), SpecialFile::fifo));
    const Case cases[] = {
        {"no such directory", "nodir\\out.txt", {}, "Can't create file.  Press a key.",
         "Can't create file (No such file or directory)"},
        {"a directory's name", "folder", {}, "Can't create file.  Press a key.", "Can't create file (Is a directory)"},
        {"a device that fills up, appended to", "/dev/full", {'a'}, "Can't write file.  Press a key.",
         "Can't write file (No space left on device)"},
        {"a device that fills up, overwritten", "/dev/full", {'o'}, "Can't write file.  Press a key.",
         "Can't write file (No space left on device)"},
        // Nobody reads it: the write fails at once instead of waiting for a reader.
        {"a FIFO, appended to", "pipe", {'a'}, "Can't write file.  Press a key.",
         "Can't write file (No such device or address)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown, reason;
        // One byte left is the closing key, so the row is read while the error message waits for
        // it, after any append or overwrite question.
        watch_message_row(1, shown, &reason);
        std::vector<int> keys = c.answers;
        keys.push_back('k');   // the key that closes the message
        EXPECT_FALSE(extract(c.typed, keys));
        keyboard->before_key = nullptr;
        // Padded to the full 68 cells, so leftovers of the prompt or the question in that row fail
        // the test.
        EXPECT_EQ(shown, c.shown + std::string(68 - std::strlen(c.shown), ' '));
        EXPECT_EQ(failure, c.failure);
    }
}

// A file that exists but may not be written is not emptied, and the reason
// named is the one it could not be opened for.
TEST_F(Extract, ReadOnlyFileIsRefusedForWantOfPermission) {
    namespace fs = std::filesystem;
    write_text(dir.file("LOCKED.TXT"), "kept");
    fs::permissions(dir.path() / "LOCKED.TXT", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // 'k' is the only key after the name, so the refusal has to come without the append or
    // overwrite question, which would ignore it. The reason is compared in here because a child's
    // copy of `failure` does not reach the parent.
    auto refused = [&] { return !extract("locked.txt", {'k'}) && failure == "Can't create file (Permission denied)"; };
    if (::geteuid() != 0) {
        EXPECT_TRUE(refused()) << failure;
    } else {
        // Root may write any file: then the extract runs in a child as an ordinary user.
        fs::permissions(dir.path(), fs::perms::others_exec | fs::perms::others_read, fs::perm_options::add);
        // The group goes first: after setuid the process no longer has the right to change it.
        const CheckOutcome outcome =
            ends_within(10, [&] { return ::setgid(65534) == 0 && ::setuid(65534) == 0 && refused(); });
        EXPECT_EQ(outcome, CheckOutcome::held);
    }
    EXPECT_EQ(read_text(dir.file("LOCKED.TXT")), "kept");
}

// In the viewer the reason stands on the status line once the box is gone,
// until the screen is drawn anew.
TEST_F(Extract, TheViewerShowsTheReasonOnTheStatusLine) {
    PacketBuilder builder;
    builder.add({.title = "One"});
    open_packet(builder);
    const std::vector<std::string> names = {"/dev/full", "nodir/out.txt"};
    const std::vector<std::string> expected = {"Can't write file (No space left on device)",
                                               "Can't create file (No such file or directory)"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        std::string status_line, box_row;
        keyboard->before_key = [&] {
            // By then the other keys are used up: 'x' to start the extract, the name with Enter,
            // 'a' where asked, and 'k' to close the message.
            if (keyboard->keys_left() == 1) {   // Esc, the last key, is awaited
                status_line = row(24);
                box_row = chars(6, 11, 68);
            }
        };
        keyboard->add_key('x');
        type(names[i] + "\r");
        // Only the device exists already and brings the question; the missing directory fails
        // before it.
        if (names[i] == "/dev/full") keyboard->add_key('a');
        keyboard->add_keys({'k', key::esc});
        viewer::view_messages(packet, context);
        keyboard->before_key = nullptr;
        EXPECT_EQ(keyboard->keys_left(), 0u);
        // rfind from position 0 can match only at the start, so this asks whether the line begins
        // with the reason.
        EXPECT_EQ(status_line.rfind(expected[i], 0), 0u) << status_line;
        EXPECT_EQ(box_row.find("Press a key"), std::string::npos) << "the box is closed: " << box_row;
    }
}

// A disk that fills up while the extract is written: the file is left as it
// was before, whichever way it was written.
TEST_F(Extract, WriteErrorsLeaveTheFileAsItWas) {
    message.text.assign(5000, 'x');
    write_text(dir.file("APPEND.TXT"), "kept\r\n");
    write_text(dir.file("OVER.TXT"), "kept\r\n");
    // The text alone is 5000 bytes, so a write passes the limit of 1000 partway. What did get
    // written has to be undone: the new file removed, the appended one cut back to its 6 bytes,
    // the overwritten one left with its old content.
    const ScopedFileSizeLimit limit(1000);
    for (const auto& [name, answers] : {std::pair<const char*, std::vector<int>>{"new.txt", {'k'}},
                                        {"append.txt", {'a', 'k'}},
                                        {"over.txt", {'o', 'k'}}}) {
        EXPECT_FALSE(extract(name, answers)) << name;
        EXPECT_EQ(failure, "Can't write file (File too large)") << name;
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "NEW.TXT"));
    EXPECT_EQ(read_text(dir.file("APPEND.TXT")), "kept\r\n");
    EXPECT_EQ(read_text(dir.file("OVER.TXT")), "kept\r\n");
}

}  // namespace
