// Finding text that only the last message of a packet of 100,000 messages
// (about 234 MB) holds: every text before it is laid out and matched. The
// texts carry ANSI colours and colour codes on every line, as board mail does.
// bench/find_compare.sh sets the same find in the whole program against
// `grep -c -E` over the packet file.
//
//   netloupe_bench --benchmark_filter=Find
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "packet/open_packet.h"
#include "packet/packet_scan.h"
#include "platform/files.h"
#include "platform/headless_console.h"
#include "screen/screen_writer.h"
#include "support/packet_builder.h"
#include "viewer/text_find.h"
#include "viewer/text_pattern.h"
#include "viewer/text_rows.h"

namespace {

namespace fs = std::filesystem;

constexpr int kMessages = 100000;
constexpr std::size_t kTextBytes = 2200;
constexpr int kColumns = 80;
constexpr int kBufferLines = 200;
const char* const kPattern = "needle in the (hay|straw)stack";

std::string message_text(int message) {
    std::string text;
    for (int line = 1; text.size() < kTextBytes; ++line) {
        text += "\x1b[1;3" + std::to_string(1 + (message + line) % 7) + "mLine " + std::to_string(line) +
                "\x1b[0m of message " + std::to_string(message) + ": words \x03" "5and\x03" "0 text that fill the row\r\n";
    }
    if (message == kMessages - 1) text += "the \x1b[1mneedle\x1b[0m in the haystack\r\n";
    return text;
}

void write_packet(const std::string& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < kMessages; ++i) {
        TestMessage m;
        m.from_name = "Sender number " + std::to_string(i % 977);
        m.from_node = std::to_string(1000 + i % 300);
        m.to_name = "Recipient " + std::to_string(i % 131);
        m.title = "Re: the weekly report of the network, part " + std::to_string(i);
        m.text = message_text(i);
        const Bytes record = message_bytes(m);
        out.write(reinterpret_cast<const char*>(record.data()), static_cast<std::streamsize>(record.size()));
    }
}

class FindPacket {
public:
    FindPacket() {
        std::string pattern = (fs::temp_directory_path() / "netloupe-find-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir_ = pattern;
        write_packet(path());
    }
    ~FindPacket() { fs::remove_all(dir_); }
    std::string path() const { return (dir_ / "FIND.PKT").string(); }

private:
    fs::path dir_;
};

struct OpenFindPacket {
    OpenFindPacket() {
        static const FindPacket built;
        platform::set_console(&console);
        screen::writer = screen::ScreenWriter{};
        screen::screen_init();
        if (!packet.file.open(built.path(), platform::File::Mode::read)) std::abort();
        packet.length = packet.file.length();
        packet::ProgressReport silent;
        packet::scan_packet(packet, silent);
        if (packet.message_count() != kMessages) std::abort();
    }
    ~OpenFindPacket() { platform::set_console(nullptr); }

    platform::HeadlessConsole console;
    packet::OpenPacket packet;
    viewer::ScreenBuffer buffer = viewer::ScreenBuffer(static_cast<std::size_t>(kColumns) * kBufferLines, 0);
};

void BM_FindInTheLastMessage(benchmark::State& state) {
    OpenFindPacket open;
    viewer::TextPattern pattern;
    if (!pattern.compile(kPattern)) std::abort();
    const viewer::TextRows shown;
    for (auto _ : state) {
        const viewer::FindOutcome outcome =
            viewer::find_forward(open.packet, open.buffer, kColumns, pattern, shown, {0, 0, 0}, nullptr);
        if (outcome.kind != viewer::FindOutcome::Kind::found || outcome.hit.message != kMessages - 1) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * open.packet.length);
}
BENCHMARK(BM_FindInTheLastMessage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same pattern backward from the last message to the first, which holds none.
void BM_FindBackwardThroughEverything(benchmark::State& state) {
    OpenFindPacket open;
    viewer::TextPattern pattern;
    if (!pattern.compile(kPattern)) std::abort();
    const viewer::TextRows shown;
    for (auto _ : state) {
        const viewer::FindOutcome outcome = viewer::find_backward(open.packet, open.buffer, kColumns, pattern, shown,
                                                                  {kMessages - 1, 0, 0}, nullptr);
        if (outcome.kind != viewer::FindOutcome::Kind::not_found) std::abort();
    }
    state.SetBytesProcessed(state.iterations() * open.packet.length);
}
BENCHMARK(BM_FindBackwardThroughEverything)->Unit(benchmark::kMillisecond)->UseRealTime();

// One message's rows: worked out from the text, and rendered then read back.
void BM_ProjectOneText(benchmark::State& state) {
    const std::string text = message_text(7);
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    viewer::TextRows rows;
    for (auto _ : state) {
        viewer::project_text_rows(bytes, kColumns, kBufferLines, rows);
        benchmark::DoNotOptimize(rows.text.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ProjectOneText);

}  // namespace
