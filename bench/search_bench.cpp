// A search over a packet of 100,000 messages that finds nothing, so that every
// message is tested, against the least any search must do: read each header
// once. The search reads headers and address strings only, never a text.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "packet/message_record.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "platform/terminal/headless_console.h"
#include "screen/keyboard.h"
#include "screen/screen_writer.h"
#include "support/packet_builder.h"
#include "viewer/search.h"
#include "viewer/viewer_context.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 100000;

// The packet, built once for all the benchmarks of this file: names, titles
// and dates of their real sizes and a text of about 600 bytes each.
class HundredThousandMessages {
public:
    HundredThousandMessages() {
        std::string pattern = (fs::temp_directory_path() / "netloupe-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        PacketBuilder builder;
        for (int i = 0; i < kMessages; ++i) {
            TestMessage m;
            m.from_name = "Sender number " + std::to_string(i % 977);
            m.from_node = std::to_string(1000 + i % 300);
            m.to_name = "Recipient " + std::to_string(i % 131);
            m.title = "Re: the weekly report of the network, part " + std::to_string(i);
            m.distribution.assign(static_cast<std::size_t>(i % 3), 1001);
            m.text.clear();
            while (m.text.size() < 600u) m.text += "A line of the message text, long enough to fill a row.\r\n";
            builder.add(m);
        }
        std::ofstream out(path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(builder.bytes().data()),
                  static_cast<std::streamsize>(builder.bytes().size()));
    }
    ~HundredThousandMessages() { fs::remove_all(dir_); }

    std::string path() const { return (dir_ / "HUGE.PKT").string(); }

private:
    fs::path dir_;
};

const HundredThousandMessages& huge_packet() {
    static const HundredThousandMessages packet;
    return packet;
}

// The packet opened and scanned, on a headless screen.
struct OpenHuge {
    OpenHuge() {
        platform::set_console(&console);
        screen::writer = screen::ScreenWriter{};
        screen::screen_init();
        if (!packet.file.open(huge_packet().path(), platform::File::Mode::read)) std::abort();
        packet.length = packet.file.length();
        packet::ProgressReport silent;
        packet::scan_packet(packet, silent);
        if (packet.message_count() != kMessages) std::abort();
    }
    ~OpenHuge() { platform::set_console(nullptr); }

    platform::HeadlessConsole console;
    packet::OpenPacket packet;
    text::ScreenBuffer buffer = text::ScreenBuffer(80u * 100, 0);
    packet::NetworkTable networks;
    viewer::SearchMemory search;
    viewer::FindMemory find;
    viewer::DisplayMemory display;
    viewer::ViewerContext context{buffer, 100, networks, 0, search, find, display};
};

// The least a search has to do: each record's header read once.
void BM_ReadEveryHeader(benchmark::State& state) {
    OpenHuge open;
    std::uint8_t header[packet::kHeaderSize];
    for (auto _ : state) {
        std::size_t read = 0;
        for (const packet::IndexEntry& entry : open.packet.index) {
            open.packet.file.seek(entry.record_start);
            read += open.packet.file.read(header, sizeof header);
        }
        benchmark::DoNotOptimize(read);
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}
BENCHMARK(BM_ReadEveryHeader)->Unit(benchmark::kMillisecond);

// S on the Title field for a string no message holds; the field menu and the
// string box are answered with Enter.
void search_for_nothing(benchmark::State& state, int field) {
    OpenHuge open;
    for (auto _ : state) {
        open.search = {field, "no message has this"};
        open.console.add_keys({screen::key::enter, screen::key::enter});
        const auto result = viewer::search_messages(open.packet, open.context, 0, true);
        if (result.kind != viewer::SearchResult::Kind::not_found) state.SkipWithError("a message matched");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_SearchTitleNotFound(benchmark::State& state) { search_for_nothing(state, 4); }
BENCHMARK(BM_SearchTitleNotFound)->Unit(benchmark::kMillisecond);

void BM_SearchFromNodeNotFound(benchmark::State& state) { search_for_nothing(state, 3); }
BENCHMARK(BM_SearchFromNodeNotFound)->Unit(benchmark::kMillisecond);

}  // namespace
