// netloupe on a real terminal emulator: messages marked by Space and by a
// list of numbers from the mark menu, deleted with one Del and one Y, and the
// packet saved without exactly those records.
#include <vector>

#include "e2e/e2e_test.h"
#include "support/temp_dir.h"

namespace {

using e2e::record_starts;

TEST(NetloupeMarks, MarksDeletedTogetherAndSaved) {
    DemoHost host;
    const Bytes before = read_bytes(host.packet());
    const std::vector<std::int64_t> starts = record_starts(host.packet());
    ASSERT_GE(starts.size(), 5u);

    VtermTerminal t;
    ASSERT_TRUE(t.run({kNetloupe, "C:\\WORK\\DEMO.PKT"}, host.environment(), (host.drive_c() / "WORK").string()))
        << t.error();
    ASSERT_TRUE(t.wait_for_text("Msg number: 1 ")) << dump(t);
    t.send(" ");                                     // marks 1, shows 2
    ASSERT_TRUE(t.wait_for_text("Msg number: 2 ")) << dump(t);
    ASSERT_TRUE(t.wait_for_text("1 marked Press ? for help")) << dump(t);
    t.send("M");
    ASSERT_TRUE(t.wait_for_text("Find matches...")) << dump(t);
    t.send("\x1b[B\x1b[B\x1b[B\r");                  // Numbers...
    ASSERT_TRUE(t.wait_for_text("Mark messages (such as 7-9 or 2,5,10-12):")) << dump(t);
    t.send("4-5\r");
    ASSERT_TRUE(t.wait_for_text("3 marked Press ? for help")) << dump(t);
    t.send("\x1b[3~");                               // Del with marks asks once
    ASSERT_TRUE(t.wait_for_text("Delete the 3 marked messages? [y/N]")) << dump(t);
    t.send("y");
    ASSERT_TRUE(t.wait_for_text(" Press ? for help... (C:\\WORK\\DEMO.PKT)")) << dump(t);
    t.send("\x1b");
    ASSERT_TRUE(t.wait_for_text("Save changes [Y/n]?")) << dump(t);
    t.send("Y");
    EXPECT_EQ(t.wait_exit(), 0) << dump(t);

    // The packet without records 1, 4 and 5, byte for byte.
    const auto end_of = [&](std::size_t i) {
        return i + 1 < starts.size() ? starts[i + 1] : static_cast<std::int64_t>(before.size());
    };
    Bytes expected(before.begin() + starts[1], before.begin() + end_of(2));
    expected.insert(expected.end(), before.begin() + end_of(4), before.end());
    EXPECT_EQ(read_bytes(host.packet()), expected);
}

}  // namespace
