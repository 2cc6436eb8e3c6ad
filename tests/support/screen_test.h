// A test fixture with a fresh 80 x 25 headless console and screen writer.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/terminal/headless_console.h"
#include "screen/screen_writer.h"

class ScreenTest : public ::testing::Test {
protected:
    void SetUp() override { reset_screen(80, 25); }
    void TearDown() override { platform::set_console(nullptr); }

    void reset_screen(int columns, int rows) { use_console(std::make_unique<platform::HeadlessConsole>(columns, rows)); }

    // Puts a console of the test's own kind (one that records or acts while
    // keys are read) under a fresh screen writer; returns it as its own type.
    template <typename Console>
    Console* use_console(std::unique_ptr<Console> own) {
        Console* kept = own.get();
        console = std::move(own);
        platform::set_console(console.get());
        screen::writer = screen::ScreenWriter{};
        screen::screen_init();
        return kept;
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
