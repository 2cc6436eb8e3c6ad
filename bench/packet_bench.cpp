// A large packet: 20,000 messages, about 30 MB. The scan that builds its index
// when it is opened, and the save that writes it again without some messages.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "packet/open_packet.h"
#include "packet/packet_save.h"
#include "packet/packet_scan.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "screen/screen_writer.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 20000;
constexpr int kDeletedEvery = 100;

// A scratch directory, the current directory while it lives (NETLOUPE.TMP is
// written there), holding the large packet.
class LargePacket {
public:
    LargePacket() {
        std::string pattern = (fs::temp_directory_path() / "netloupe-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);

        PacketBuilder builder;
        for (int i = 0; i < kMessages; ++i) {
            TestMessage m;
            m.from_user = static_cast<std::uint32_t>(i);
            m.title = "Message " + std::to_string(i);
            m.distribution.assign(static_cast<std::size_t>(i % 4), 1001);
            m.text.clear();
            while (m.text.size() < 1400u + static_cast<unsigned>(i % 200))
                m.text += "\x03" "4Line\x03" "0 of message " + std::to_string(i) + ", words to fill the row\r\n";
            builder.add(m);
        }
        bytes_ = static_cast<std::int64_t>(builder.bytes().size());
        std::ofstream out(path(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(builder.bytes().data()), bytes_);
    }
    ~LargePacket() {
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    std::string path() const { return (dir_ / "LARGE.PKT").string(); }
    std::int64_t bytes() const { return bytes_; }

private:
    fs::path dir_;
    fs::path old_cwd_;
    std::int64_t bytes_ = 0;
};

void use_headless_screen(platform::HeadlessConsole& console) {
    platform::set_console(&console);
    screen::writer = screen::ScreenWriter{};
    screen::screen_init();
}

void open_and_scan(const LargePacket& large, packet::OpenPacket& packet) {
    if (!packet.file.open(large.path(), platform::File::Mode::read)) std::abort();
    packet.length = packet.file.length();
    packet::ProgressReport silent;
    packet::scan_packet(packet, silent);
}

void BM_ScanLargePacket(benchmark::State& state) {
    platform::HeadlessConsole console;
    use_headless_screen(console);
    const LargePacket large;
    for (auto _ : state) {
        packet::OpenPacket packet;
        open_and_scan(large, packet);
        if (packet.message_count() != kMessages) state.SkipWithError("wrong message count");
    }
    state.SetBytesProcessed(state.iterations() * large.bytes());
    state.SetItemsProcessed(state.iterations() * kMessages);
    platform::set_console(nullptr);
}
BENCHMARK(BM_ScanLargePacket)->Unit(benchmark::kMillisecond);

// Writes NETLOUPE.TMP without every hundredth message, synced to the disk, as
// a save does before the rename.
void BM_SaveLargePacket(benchmark::State& state) {
    platform::HeadlessConsole console;
    use_headless_screen(console);
    const LargePacket large;
    packet::OpenPacket packet;
    open_and_scan(large, packet);
    for (std::size_t i = 0; i < packet.index.size(); i += kDeletedEvery) packet.index[i].deleted = 1;
    packet::ProgressReport silent;
    for (auto _ : state) packet::write_packet_copy(packet, silent);
    state.SetBytesProcessed(state.iterations() * large.bytes());
    state.SetItemsProcessed(state.iterations() * kMessages);
    platform::remove_file(packet::kPacketCopyName);
    platform::set_console(nullptr);
}
BENCHMARK(BM_SaveLargePacket)->Unit(benchmark::kMillisecond);

}  // namespace
