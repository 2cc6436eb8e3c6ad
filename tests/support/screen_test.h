// A test fixture with a fresh 80 x 25 headless console and screen writer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/headless_console.h"
#include "screen/screen_writer.h"

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { reset_screen(80, 25); }
    void TearDown() override { platform::set_console(nullptr); }

    void reset_screen(int columns, int rows) {
        console = std::make_unique<platform::HeadlessConsole>(columns, rows);
        platform::set_console(console.get());
        screen::writer = screen::ScreenWriter{};
        screen::screen_init();
    }

    // The raw code page 437 bytes of n cells of a row, for checks where the
    // UTF-8 picture would shift columns.
    std::string chars(int column, int row, int n) const {
        std::string out;
        for (int c = column; c < column + n; ++c) out += static_cast<char>(console->char_at(c, row));
        return out;
    }

    std::unique_ptr<platform::HeadlessConsole> console;
};
