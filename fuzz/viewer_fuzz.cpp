// The viewer over any packet and any keys: the header panel, the status line
// and the text of every message it is paged to are drawn from what the
// record holds, and the screen writer's state stays on the screen. The keys
// come first in the input: a count, then one byte per key, taken from the
// viewer's keys.
#include <unistd.h>

#include <cstdint>

#include "fuzz_support.h"
#include "packet/message_record.h"
#include "packet/network_table.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "packet/progress.h"
#include "screen/keyboard.h"
#include "viewer/viewer.h"
#include "viewer/viewer_context.h"

namespace {

constexpr int kKeys[] = {
    screen::key::enter, screen::key::up, screen::key::down, screen::key::left, screen::key::right,
    screen::key::home, screen::key::end, screen::key::page_up, screen::key::page_down, screen::key::del,
    screen::key::ctrl_left, screen::key::ctrl_right, screen::key::insert, '?', ' ', 'G', 'L', 'S', 's',
    'X', 'x', '1', '5', 'A', screen::key::backspace, screen::key::tab, screen::key::ctrl_y, 'y', 'n',
    '/', 'N', 'e', 12 /* Ctrl-L */, '.', '*',
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::InputFile input;
    static fuzz::ScratchDir scratch;   // where an extracted message would go
    static const bool in_scratch = ::chdir(scratch.path().c_str()) == 0;
    FUZZ_CHECK(in_scratch);

    fuzz::InputSplitter in(data, size);
    const int key_count = in.take_byte() % 16;
    platform::HeadlessConsole& console = fuzz::fresh_screen();
    for (int i = 0; i < key_count; ++i) console.add_key(kKeys[in.take_byte() % (sizeof kKeys / sizeof kKeys[0])]);
    // Esc leaves the viewer, or a box first and then the viewer; the ones
    // left over would answer a fatal error's box, which then shows as FatalExit.
    for (int i = 0; i < 4; ++i) console.add_key(screen::key::esc);
    input.set(in.rest(), in.rest_size());

    packet::OpenPacket packet;
    FUZZ_CHECK(packet.file.open(input.path(), platform::File::Mode::read));
    packet.length = static_cast<std::int64_t>(in.rest_size());
    packet.name = "FUZZ.PKT";
    packet::ProgressReport progress;
    packet::scan_packet(packet, progress);
    if (packet.index.empty()) return 0;   // refused before the viewer
    // The panel prints a distribution list whole, scrolling the screen for
    // every row of it; lists of thousands would make each run take long. The
    // reader itself gets them in the packet_scan target.
    for (const packet::IndexEntry& entry : packet.index) {
        packet::MessageHeader header;
        std::uint8_t bytes[packet::kHeaderSize];
        if (!packet.file.seek(entry.record_start) || packet.file.read(bytes, sizeof bytes) != sizeof bytes) continue;
        packet::decode_header(bytes, header);
        if (header.dist_count > 200) return 0;
    }

    static text::ScreenBuffer buffer(80 * 100);
    static const packet::NetworkTable networks{{"DIRECTmail", "ONE", "TWO"}};
    viewer::SearchMemory search;
    viewer::FindMemory find;
    viewer::DisplayMemory display;
    viewer::ViewerContext context{.buffer = buffer,
                                  .buffer_lines = 100,
                                  .networks = networks,
                                  .start_time = 820'000'000,
                                  .search = search,
                                  .find = find,
                                  .display = display};
    try {
        viewer::view_messages(packet, context);
    } catch (const platform::KeyScriptExhausted&) {
        // A box still waits for a key: the run ends there.
    } catch (const screen::FatalExit&) {
        FUZZ_CHECK(false);   // nothing a packet holds may end the viewer
    }
    const screen::ScreenWriter& w = screen::writer;
    FUZZ_CHECK(w.column >= 0 && w.column <= w.max_column() && w.row >= 0 && w.row <= w.max_row());
    return 0;
}
