// The packet's hot paths on the benchmarks' packet (100,000 messages, about
// 234 MB; NETLOUPE_BENCH_MESSAGES sets another count): the scan that builds
// its index when it is opened, `netloupe --list` (the scan and a line a
// message, within 1.5 x the scan), `netloupe --check` (the scan, which finds
// the damage as it reads), and the save with one message deleted
// (synced to the disk, in real time). The header search has its own
// (search_bench.cpp).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cli/command_line.h"
#include "cli/packet_check.h"
#include "cli/packet_inspector.h"
#include "bench_packet.h"
#include "packet/open_packet.h"
#include "packet/packet_save.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "platform/terminal/headless_console.h"
#include "screen/screen_writer.h"

namespace {

namespace fs = std::filesystem;

int bench_messages() {
    const char* count = std::getenv("NETLOUPE_BENCH_MESSAGES");
    return count != nullptr && std::atoi(count) > 0 ? std::atoi(count) : 100000;
}

// A scratch directory, the current directory while it lives (NETLOUPE.TMP is
// written there), holding the benchmarks' packet; made once for all.
class LargePacket {
public:
    static const LargePacket& get() {
        static const LargePacket packet;
        return packet;
    }
    ~LargePacket() {
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }

    std::string path() const { return (dir_ / "LARGE.PKT").string(); }
    std::int64_t bytes() const { return bytes_; }
    int messages() const { return messages_; }

private:
    LargePacket() : messages_(bench_messages()) {
        std::string pattern = (fs::temp_directory_path() / "netloupe-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
        bytes_ = bench::write_bench_packet(path(), messages_);
        if (bytes_ < 0) std::abort();
    }

    fs::path dir_;
    fs::path old_cwd_;
    std::int64_t bytes_ = 0;
    int messages_ = 0;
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

void BM_ScanPacket(benchmark::State& state) {
    platform::HeadlessConsole console;
    use_headless_screen(console);
    const LargePacket& large = LargePacket::get();
    for (auto _ : state) {
        packet::OpenPacket packet;
        open_and_scan(large, packet);
        if (packet.message_count() != static_cast<std::uint32_t>(large.messages()))
            state.SkipWithError("wrong message count");
    }
    state.SetBytesProcessed(state.iterations() * large.bytes());
    state.SetItemsProcessed(state.iterations() * large.messages());
    platform::set_console(nullptr);
}
BENCHMARK(BM_ScanPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

// netloupe --list (and --list --json) into /dev/null: the same scan, with each
// record's line made as the scan reads it.
void BM_ListPacket(benchmark::State& state) {
    const LargePacket& large = LargePacket::get();
    const std::string path = large.path();
    std::vector<const char*> argv = {"netloupe", "--list", path.c_str()};
    if (state.range(0) != 0) argv.push_back("--json");
    const cli::CommandLine command = cli::read_command_line(static_cast<int>(argv.size()), argv.data());
    packet::NetworkTable networks;
    networks.names = {"DIRECTmail", "BENCHNET"};
    std::FILE* null_output = std::fopen("/dev/null", "w");
    if (null_output == nullptr) std::abort();
    const cli::InspectorOutput output{null_output, stderr, false, platform::ColourMode::ansi8};
    for (auto _ : state)
        if (cli::run_inspector(command, networks, output) != 0) state.SkipWithError("the listing failed");
    std::fclose(null_output);
    state.SetBytesProcessed(state.iterations() * large.bytes());
    state.SetItemsProcessed(state.iterations() * large.messages());
}
// Real time: the lines are made on a thread of their own.
BENCHMARK(BM_ListPacket)->ArgName("json")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// netloupe --check into /dev/null: the scan with its damage check, which
// must cost no more than BM_ScanPacket (the check is the scan itself).
void BM_CheckPacket(benchmark::State& state) {
    const LargePacket& large = LargePacket::get();
    const std::vector<std::string> packets = {large.path()};
    packet::NetworkTable networks;
    networks.names = {"DIRECTmail", "BENCHNET"};
    std::FILE* null_output = std::fopen("/dev/null", "w");
    if (null_output == nullptr) std::abort();
    const cli::InspectorOutput output{null_output, stderr, false, platform::ColourMode::ansi8};
    for (auto _ : state)
        if (cli::run_check(packets, false, networks, output) != 0) state.SkipWithError("the check failed");
    std::fclose(null_output);
    state.SetBytesProcessed(state.iterations() * large.bytes());
    state.SetItemsProcessed(state.iterations() * large.messages());
}
BENCHMARK(BM_CheckPacket)->Unit(benchmark::kMillisecond)->UseRealTime();

// Writes NETLOUPE.TMP without the middle message and syncs it, as a save does
// before the rename; real time, so that the wait for the disk counts.
void BM_SaveWithOneDeleted(benchmark::State& state) {
    platform::HeadlessConsole console;
    use_headless_screen(console);
    const LargePacket& large = LargePacket::get();
    packet::OpenPacket packet;
    open_and_scan(large, packet);
    packet.index[packet.index.size() / 2].deleted = 1;
    packet::ProgressReport silent;
    for (auto _ : state) packet::write_packet_copy(packet, silent);
    state.SetBytesProcessed(state.iterations() * large.bytes());
    state.SetItemsProcessed(state.iterations() * large.messages());
    platform::remove_file(packet::kPacketCopyName);
    platform::set_console(nullptr);
}
BENCHMARK(BM_SaveWithOneDeleted)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
