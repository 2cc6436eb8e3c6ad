// A fixture for tests of the viewer's commands: an 80 x 25 headless screen
// whose key waits and presents a test can watch, an open packet built from
// test messages in a scratch directory (the current directory), and the
// viewer's context.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "packet/open_packet.h"
#include "platform/files/files.h"
#include "platform/terminal/headless_console.h"
#include "screen/screen_writer.h"
#include "support/packet_builder.h"
#include "support/screen_test.h"
#include "support/temp_dir.h"
#include "support/viewer_context.h"

// A console that lets a test look at the screen at the moment the code waits
// for a key, and that keeps the status line of every present.
class WatchedConsole : public platform::HeadlessConsole {
public:
    using HeadlessConsole::HeadlessConsole;
    std::function<void()> before_key;
    std::vector<std::string> status_at_present;
    // The keys of a script are all there before the code runs, as if typed
    // ahead. Long work (a find, a mark by find) that takes long enough on a
    // loaded machine looks for an Esc waiting and would take the keys meant
    // for after it: they are seen waiting only where a test types Esc during
    // the work.
    bool keys_wait_during_work = false;
    std::optional<platform::InputEvent> peek_event() override {
        if (!keys_wait_during_work) return std::nullopt;
        return HeadlessConsole::peek_event();
    }

    platform::InputEvent read_event() override {
        if (before_key) before_key();
        return HeadlessConsole::read_event();
    }
    void present() override {
        HeadlessConsole::present();
        status_at_present.push_back(line(rows() - 1));
    }
};

class ViewerCommandTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        use_screen(80, 25);
        cwd = std::make_unique<ScopedCurrentDir>(dir.path());
    }
    void TearDown() override {
        packet.file.close();
        cwd.reset();
        ScreenTest::TearDown();
    }

    void use_screen(int columns, int rows) {
        keyboard = use_console(std::make_unique<WatchedConsole>(columns, rows));
    }

    // Writes the packet to PACKET.PKT and opens it with one index entry per
    // record (and `extra_entries` pointing past the end of the file).
    void open_packet(const PacketBuilder& builder, int extra_entries = 0) {
        packet.file.close();
        const std::string path = dir.file("PACKET.PKT");
        write_bytes(path, builder.bytes());
        ASSERT_TRUE(packet.file.open(path, platform::File::Mode::read));
        packet.index.clear();
        for (const auto& record : builder.records()) packet.index.push_back({record.record_start, record.text_start, 0});
        const auto end = static_cast<std::int64_t>(builder.bytes().size());
        for (int i = 0; i < extra_entries; ++i) packet.index.push_back({end + 100 * i, end + 100 * i + 70, 0});
        packet.length = end;
        packet.name = "PACKET.PKT";
        packet.changed = false;
    }

    void type(const std::string& text) { keyboard->add_text(text); }
    void press(std::initializer_list<int> keys) { keyboard->add_keys(keys); }
    // Calls `look` once, when the code under test waits for its first key.
    void at_first_key(std::function<void()> look) {
        keyboard->before_key = [this, look, done = false]() mutable {
            if (done) return;
            done = true;
            look();
        };
    }
    std::string row(int r) const { return console->picture()[static_cast<std::size_t>(r)]; }

    TempDir dir;
    std::unique_ptr<ScopedCurrentDir> cwd;
    WatchedConsole* keyboard = nullptr;
    packet::OpenPacket packet;
    TestViewerContext viewing{100};
    viewer::ViewerContext& context = viewing.context;
    viewer::SearchMemory& search = viewing.search;
};
