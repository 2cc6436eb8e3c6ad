// Laying out a long message, and the bytes the presenter sends for what the
// viewer does: a line down, a page down, the next message, the first screen.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_packet.h"
#include "platform/terminal/terminal_presenter.h"
#include "screen/text_renderer.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// 64 KB of lines with colour codes and ANSI colours, the mix a long message of
// a colourful board carries.
std::vector<std::uint8_t> long_message() {
    std::string text;
    for (int line = 0; text.size() < 65536; ++line) {
        text += "\x1b[1;3" + std::to_string(line % 8) + "mLine " + std::to_string(line) + "\x1b[0m: ";
        text += "\x03" "4highlighted\x03" "0 words and plain text to fill the row out\r\n";
    }
    text.resize(65536);
    return {text.begin(), text.end()};
}

// A buffer with room for every line, so that every byte is laid out.
void BM_RenderLongMessage(benchmark::State& state) {
    const std::vector<std::uint8_t> text = long_message();
    constexpr int kBufferLines = 2000;
    std::vector<std::uint16_t> buffer(static_cast<std::size_t>(kColumns) * kBufferLines);
    int lines = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(lines = screen::render_message_text(buffer, kColumns, text));
        benchmark::ClobberMemory();
    }
    if (lines >= kBufferLines) state.SkipWithError("the buffer ran full: not every byte was laid out");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RenderLongMessage);

// The viewer's screen as cells: a header panel of six rows and a rule, the
// text area from `top` of the message laid out in `buffer`, the status line.
class ViewerScreen {
public:
    static constexpr int kAreaRow = 7;
    static constexpr int kVisible = kRows - 1 - kAreaRow;

    explicit ViewerScreen(const std::string& text) : buffer_(static_cast<std::size_t>(kColumns) * 400) {
        lines_ = screen::render_message_text(buffer_, kColumns,
                                             {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
    }
    int lines() const { return lines_; }

    const std::uint8_t* cells(int message, int top) {
        cells_.assign(static_cast<std::size_t>(kColumns) * kRows * 2, 0);
        for (std::size_t i = 0; i < cells_.size(); i += 2) cells_[i] = ' ', cells_[i + 1] = 0x07;
        const std::string panel[] = {
            "Msg number: " + std::to_string(message) + " of 100000 (42%)  Subtype: 1  Length: 2232 bytes/27 lines",
            "Title    : Benchmark message " + std::to_string(message),
            "Date/Time: Mon Jan 01 1996 12:00                   (11318 days old)   More",
            "From     : SENDER " + std::to_string(message % 97) + " #1000 @1@100 CircuitNet",
            "To       : RECIPIENT #1 @2@200 CircuitNet",
            "Distribute: @1001",
        };
        for (int row = 0; row < 6; ++row) put(0, row, panel[row], row == 1 ? 0x0F : 0x07);
        for (int column = 0; column < kColumns; ++column) put(column, 6, "\xc4", 0x07);
        for (int row = 0; row < kVisible; ++row)
            for (int column = 0; column < kColumns; ++column) {
                const std::uint16_t cell = top + row < lines_ ? buffer_[static_cast<std::size_t>((top + row) * kColumns + column)]
                                                              : 0x0720;
                const std::size_t i = (static_cast<std::size_t>(kAreaRow + row) * kColumns + column) * 2;
                cells_[i] = static_cast<std::uint8_t>(cell & 0xFF);
                cells_[i + 1] = static_cast<std::uint8_t>(cell >> 8);
            }
        std::string status = " Press ? for help... (C:\\WORK\\P100K.PKT)";
        status.resize(kColumns - 1, ' ');
        put(0, kRows - 1, status, 0x3F);
        return cells_.data();
    }

private:
    void put(int column, int row, const std::string& text, std::uint8_t attribute) {
        for (unsigned char ch : text) {
            const std::size_t i = (static_cast<std::size_t>(row) * kColumns + column++) * 2;
            cells_[i] = ch;
            cells_[i + 1] = attribute;
        }
    }

    std::vector<std::uint16_t> buffer_;
    int lines_ = 0;
    std::vector<std::uint8_t> cells_;
};

platform::TerminalPresenter presenter() {
    return platform::TerminalPresenter(platform::TerminalCapabilities::xterm_like(256, true), kColumns, kRows);
}

// The bytes of each render, on average: what the terminal gets for one step.
void count_bytes(benchmark::State& state, std::int64_t bytes) {
    state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_PresentFirstScreen(benchmark::State& state) {
    ViewerScreen screen(bench::bench_message_text(1));
    std::int64_t bytes = 0;
    for (auto _ : state) {
        platform::TerminalPresenter p = presenter();
        bytes += static_cast<std::int64_t>(p.render(screen.cells(1, 0), 0, 0, platform::CursorShape::hidden).size());
    }
    count_bytes(state, bytes);
}
BENCHMARK(BM_PresentFirstScreen);

// Steps through a message `step` lines at a time (back to its start at the
// end) and counts what each step sends.
void present_steps(benchmark::State& state, int step) {
    std::string text;
    for (int i = 1; i <= 4; ++i) text += bench::bench_message_text(i);   // about 100 lines
    ViewerScreen screen(text);
    platform::TerminalPresenter p = presenter();
    int top = 0;
    p.render(screen.cells(1, top), 0, 0, platform::CursorShape::hidden);
    std::int64_t bytes = 0;
    for (auto _ : state) {
        top = top + step + ViewerScreen::kVisible <= screen.lines() ? top + step : 0;
        bytes += static_cast<std::int64_t>(p.render(screen.cells(1, top), 0, 0, platform::CursorShape::hidden).size());
    }
    count_bytes(state, bytes);
}

void BM_PresentLineDown(benchmark::State& state) { present_steps(state, 1); }
BENCHMARK(BM_PresentLineDown);

void BM_PresentPageDown(benchmark::State& state) { present_steps(state, ViewerScreen::kVisible); }
BENCHMARK(BM_PresentPageDown);

// The next message: another header and another text.
void BM_PresentMessageFlip(benchmark::State& state) {
    ViewerScreen first(bench::bench_message_text(1)), second(bench::bench_message_text(2));
    platform::TerminalPresenter p = presenter();
    p.render(first.cells(1, 0), 0, 0, platform::CursorShape::hidden);
    std::int64_t bytes = 0;
    bool on_second = false;
    for (auto _ : state) {
        on_second = !on_second;
        const std::uint8_t* cells = on_second ? second.cells(2, 0) : first.cells(1, 0);
        bytes += static_cast<std::int64_t>(p.render(cells, 0, 0, platform::CursorShape::hidden).size());
    }
    count_bytes(state, bytes);
}
BENCHMARK(BM_PresentMessageFlip);

}  // namespace
