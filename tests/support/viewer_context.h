// A viewer context of its own for a test: the rendering buffer, the network
// names and the search memory the viewer reads, owned by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/viewer_context.h"

struct TestViewerContext {
    explicit TestViewerContext(int buffer_lines, std::vector<std::string> network_names = {"DIRECTmail", "VBBSNET"},
                               std::int64_t start = 0, int columns = 80)
        : buffer(static_cast<std::size_t>(columns) * static_cast<std::size_t>(buffer_lines), 0),
          networks{std::move(network_names)},
          context{buffer, static_cast<std::int16_t>(buffer_lines), networks, start, search, find, display} {}
    TestViewerContext(const TestViewerContext&) = delete;
    TestViewerContext& operator=(const TestViewerContext&) = delete;

    // A buffer of another size (the context keeps referring to it).
    void resize_buffer(int buffer_lines, int columns = 80) {
        buffer.assign(static_cast<std::size_t>(columns) * static_cast<std::size_t>(buffer_lines), 0);
        context.buffer_lines = static_cast<std::int16_t>(buffer_lines);
    }

    text::ScreenBuffer buffer;
    packet::NetworkTable networks;
    viewer::SearchMemory search;
    viewer::FindMemory find;
    viewer::DisplayMemory display;
    viewer::ViewerContext context;
};
