// Rendering a long message once, and the block copies that scrolling costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/viewer_context.h"
#include "platform/headless_console.h"
#include "screen/screen_writer.h"
#include "viewer/text_area.h"
#include "viewer/text_renderer.h"

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr int kBufferLines = 400;

// About 60 KB of lines with colour codes and ANSI colours, the mix a long
// message of a colourful board carries.
std::vector<std::uint8_t> long_message() {
    std::string text;
    for (int line = 0; text.size() < 60000; ++line) {
        text += "\x1b[1;3" + std::to_string(line % 8) + "mLine " + std::to_string(line) + "\x1b[0m: ";
        text += "\x03" "4highlighted\x03" "0 words and plain text to fill the row out\r\n";
    }
    return {text.begin(), text.end()};
}

void BM_RenderLongMessage(benchmark::State& state) {
    const std::vector<std::uint8_t> text = long_message();
    viewer::ScreenBuffer buffer(static_cast<std::size_t>(kColumns) * kBufferLines);
    for (auto _ : state) {
        benchmark::DoNotOptimize(viewer::render_message_text(buffer, kColumns, text));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_RenderLongMessage);

void BM_ScrollTextArea(benchmark::State& state) {
    platform::HeadlessConsole console(kColumns, kRows);
    screen::writer = screen::ScreenWriter{};
    screen::writer.cells = console.cells();
    screen::writer.max_column = kColumns - 1;
    screen::writer.max_row = kRows - 1;
    screen::writer.row_bytes = kColumns * 2;

    viewer::ScreenBuffer buffer(static_cast<std::size_t>(kColumns) * kBufferLines);
    const std::vector<std::uint8_t> text = long_message();
    const int lines = viewer::render_message_text(buffer, kColumns, text);
    constexpr int kAreaRow = 6;
    constexpr int kVisible = kRows - 1 - kAreaRow;
    int top = 0;
    for (auto _ : state) {
        viewer::place_text_rows(buffer, top, kVisible, kAreaRow);
        benchmark::ClobberMemory();
        top = top + kVisible < lines ? top + 1 : 0;
    }
}
BENCHMARK(BM_ScrollTextArea);

}  // namespace
