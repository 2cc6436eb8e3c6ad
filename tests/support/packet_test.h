// A fixture for tests of the packet store: a headless screen that also keeps
// every picture shown during long work (the progress boxes), and a scratch
// directory that is the current directory (where NETLOUPE.TMP goes).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "packet/failure.h"
#include "packet/message_index.h"
#include "platform/terminal/headless_console.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"

class ProgressRecordingConsole : public platform::HeadlessConsole {
public:
    void present_throttled() override {
        HeadlessConsole::present_throttled();
        shown.push_back(text());
        centre_attributes.push_back(attr_at(columns() / 2, rows() / 2));
    }
    void suspend_for_child() override {
        HeadlessConsole::suspend_for_child();
        at_child.push_back(text());
        attributes_at_child.push_back(attr_at(0, 0));
    }
    std::vector<std::string> shown;   // the whole screen at each progress update
    // The attribute of the middle cell at each update: a progress box's colour.
    std::vector<std::uint8_t> centre_attributes;
    // The screen, and the attribute of its first cell, as a child program got it.
    std::vector<std::string> at_child;
    std::vector<std::uint8_t> attributes_at_child;
};

class PacketTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        recorder = use_console(std::make_unique<ProgressRecordingConsole>());
        cwd = std::make_unique<ScopedCurrentDir>(dir.path());
    }
    void TearDown() override {
        cwd.reset();
        ScreenTest::TearDown();
    }

    // Whether the screen shows `text` anywhere.
    bool screen_shows(const std::string& text) const { return console->text().find(text) != std::string::npos; }

    TempDir dir;
    ProgressRecordingConsole* recorder = nullptr;
    std::unique_ptr<ScopedCurrentDir> cwd;
};

// The failure `action` throws, which must be one the program ends on with
// status 255; an empty one (and a test failure) when it throws none.
template <class Action>
packet::Failure fatal_failure_of(Action&& action) {
    try {
        action();
    } catch (const packet::Failure& failure) {
        EXPECT_EQ(failure.status, 255) << failure.message;
        return failure;
    }
    ADD_FAILURE() << "no failure";
    return packet::Failure{};
}

// Whether the failure's text holds `text`.
inline bool says(const packet::Failure& failure, const std::string& text) {
    return failure.message.find(text) != std::string::npos;
}
