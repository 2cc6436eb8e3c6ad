// Finding text that only the last message of the benchmarks' packet of
// 100,000 messages (about 234 MB, bench_packet.h) holds: every text before it
// is laid out and matched. The pattern runs across the ANSI colours the
// texts carry on every line. bench/compare.sh sets the same find in the whole
// program against `grep -c -E` over the packet file.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_packet.h"
#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "platform/files/files.h"
#include "platform/terminal/headless_console.h"
#include "screen/screen_writer.h"
#include "viewer/text_find.h"
#include "text/text_pattern.h"
#include "text/text_rows.h"

namespace {

namespace fs = std::filesystem;

constexpr int kColumns = 80;
constexpr int kBufferLines = 200;

// NETLOUPE_BENCH_MESSAGES sets another count, as for the other benchmarks.
std::uint32_t message_count() {
    const char* count = std::getenv("NETLOUPE_BENCH_MESSAGES");
    return count != nullptr && std::atoi(count) > 0 ? static_cast<std::uint32_t>(std::atoi(count)) : 100000;
}
const std::uint32_t kMessages = message_count();

// "Line 1" and " of message" are apart in the packet: an ANSI reset stands
// between them. Only the last message is numbered so.
const std::string kPattern = "Line [0-9]+ of message " + std::to_string(kMessages) + ":";

class FindPacket {
public:
    FindPacket() {
        std::string pattern = (fs::temp_directory_path() / "netloupe-find-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        if (bench::write_bench_packet(path(), kMessages) < 0) std::abort();
    }
    ~FindPacket() { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "FIND.PKT").string(); }

private:
    fs::path dir_;
};

struct OpenFindPacket {
    OpenFindPacket() : OpenFindPacket(built_packet().path(), kMessages) {}
    OpenFindPacket(const std::string& path, std::uint32_t messages) {
        platform::set_console(&console);
        screen::writer = screen::ScreenWriter{};
        screen::screen_init();
        if (!packet.file.open(path, platform::File::Mode::read)) std::abort();
        packet.length = packet.file.length();
        packet::ProgressReport silent;
        packet::scan_packet(packet, silent);
        if (packet.message_count() != messages) std::abort();
    }
    static const FindPacket& built_packet() {
        static const FindPacket built;
        return built;
    }
    ~OpenFindPacket() { platform::set_console(nullptr); }

    platform::HeadlessConsole console;
    packet::OpenPacket packet;
    text::ScreenBuffer buffer = text::ScreenBuffer(static_cast<std::size_t>(kColumns) * kBufferLines, 0);
};

// As the viewer runs it: with a stop check (which never stops here).
void find_in_the_last_message(benchmark::State& state, const viewer::StopCheck& stop) {
    OpenFindPacket open;
    text::TextPattern pattern;
    if (!pattern.compile(kPattern)) std::abort();
    const text::TextRows shown;
    for (auto _ : state) {
        const viewer::FindOutcome outcome =
            viewer::find_forward(open.packet, open.buffer, kColumns, text::ControlLines::shown, pattern, shown, {0, 0, 0}, stop);
        if (outcome.kind != viewer::FindOutcome::Kind::found || outcome.hit.message != kMessages - 1) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * open.packet.length);
}

void BM_FindInTheLastMessage(benchmark::State& state) { find_in_the_last_message(state, nullptr); }
BENCHMARK(BM_FindInTheLastMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FindInTheLastMessageWatchingForEsc(benchmark::State& state) {
    find_in_the_last_message(state, [] { return false; });
}
BENCHMARK(BM_FindInTheLastMessageWatchingForEsc)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pattern backward from the last message to the first, which holds none.
void BM_FindBackwardThroughEverything(benchmark::State& state) {
    OpenFindPacket open;
    text::TextPattern pattern;
    if (!pattern.compile(kPattern)) std::abort();
    const text::TextRows shown;
    for (auto _ : state) {
        const viewer::FindOutcome outcome = viewer::find_backward(open.packet, open.buffer, kColumns, text::ControlLines::shown, pattern, shown,
                                                                  {kMessages - 1, 0, 0}, nullptr);
        if (outcome.kind != viewer::FindOutcome::Kind::not_found) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * open.packet.length);
}
BENCHMARK(BM_FindBackwardThroughEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message's rows: worked out from the text, and rendered then read back.
void BM_ProjectOneText(benchmark::State& state) {
    const std::string text = bench::bench_message_text(7);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    text::TextRows rows;
    for (auto _ : state) {
        text::project_text_rows(bytes, kColumns, kBufferLines, rows);
        benchmark::DoNotOptimize(rows.text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ProjectOneText);

// Esc during finds that backtrack without end (bench::backtracking_text):
// packets of 3,000 messages (about 7 MB, matched by one thread) and 12,000
// (about 28 MB, shared out among threads). Esc comes 200 ms into the find;
// the time is from then to the find's end (goal: below 100 ms).
class BacktrackingPacket {
public:
    explicit BacktrackingPacket(int messages) {
        std::string pattern = (fs::temp_directory_path() / "netloupe-stop-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        if (bench::write_backtracking_packet(path(), messages) < 0) std::abort();
    }
    ~BacktrackingPacket() { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "STOP.PKT").string(); }

private:
    fs::path dir_;
};

void esc_during_find(benchmark::State& state, const char* pattern_text, int messages) {
    const BacktrackingPacket built(messages);
    OpenFindPacket open(built.path(), static_cast<std::uint32_t>(messages));
    text::TextPattern pattern;
    if (!pattern.compile(pattern_text)) std::abort();
    const text::TextRows shown;
    using Clock = std::chrono::steady_clock;
    double worst_ms = 0;
    for (auto _ : state) {
        const Clock::time_point esc = Clock::now() + std::chrono::milliseconds(200);
        const viewer::FindOutcome outcome = viewer::find_forward(open.packet, open.buffer, kColumns, text::ControlLines::shown, pattern, shown,
                                                                 {0, 0, 0}, [&] { return Clock::now() >= esc; });
        const std::chrono::duration<double> after_esc = Clock::now() - esc;
        if (outcome.kind != viewer::FindOutcome::Kind::stopped) std::abort();
        state.SetIterationTime(after_esc.count());
        worst_ms = std::max(worst_ms, after_esc.count() * 1000);
    }
    state.counters["worst_ms"] = worst_ms;
}

void BM_EscStopsABacktrackingFindAlone(benchmark::State& state) { esc_during_find(state, "(a+)+Q", 3000); }
BENCHMARK(BM_EscStopsABacktrackingFindAlone)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_EscStopsABacktrackingFindShared(benchmark::State& state) { esc_during_find(state, "(a+)+Q", 12000); }
BENCHMARK(BM_EscStopsABacktrackingFindShared)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_EscStopsANestedStarFind(benchmark::State& state) { esc_during_find(state, "(.*){4}Q[0-9]", 3000); }
BENCHMARK(BM_EscStopsANestedStarFind)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

}  // namespace
