// What the fuzz targets share: the fuzzer's bytes as a file that the readers
// open by path as they open any file, a headless screen for the readers that
// draw, and a check that aborts with a message (a finding for libFuzzer).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "packet/failure.h"
#include "platform/terminal/headless_console.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"

namespace fuzz {

// A property the code must keep whatever its input; a broken one is reported
// like a crash.
#define FUZZ_CHECK(condition)                                                         \
    do {                                                                              \
        if (!(condition)) {                                                           \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)

// One in-memory file (memfd) that holds the current input. Its path under
// /proc/self/fd opens it again like a file on the disk, with a length, seeks
// and a stamp, and no disk work per run.
class InputFile {
public:
    InputFile() {
        fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
        if (fd_ < 0) std::abort();
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Makes the file hold exactly these bytes.
    void set(const std::uint8_t* data, std::size_t size) {
        if (::ftruncate(fd_, 0) != 0) std::abort();
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
    }
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// A private directory for the process, on tmpfs where there is one so that
// files written per run cost no disk work; removed when the process ends.
class ScratchDir {
public:
    ScratchDir() {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/netloupe-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        path_ = pattern;
    }
    ~ScratchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // A symbolic link called `name` to the input file, so that a reader that
    // wants a fixed name in a directory reads the input.
    std::string link_to(const InputFile& input, const std::string& name) const {
        const std::string link = file(name);
        ::unlink(link.c_str());
        if (::symlink(input.path().c_str(), link.c_str()) != 0) std::abort();
        return link;
    }

private:
    std::string path_;
};

// A blank headless console of the given size and a fresh screen writer on
// it, for one run. The consoles are kept from run to run and blanked by a
// copy: allocating and clearing cell by cell would cost more than the run.
inline platform::HeadlessConsole& fresh_screen(int columns = 80, int rows = 25) {
    struct Kept {
        std::unique_ptr<platform::HeadlessConsole> console;
        std::vector<std::uint8_t> blank;
    };
    static std::map<std::pair<int, int>, Kept> kept;
    Kept& k = kept[{columns, rows}];
    if (!k.console) {
        k.console = std::make_unique<platform::HeadlessConsole>(columns, rows);
        k.blank.assign(k.console->cells(), k.console->cells() + static_cast<std::size_t>(columns) * rows * 2);
    }
    while (k.console->key_waiting()) k.console->read_key_byte();   // keys a run left
    std::memcpy(k.console->cells(), k.blank.data(), k.blank.size());
    k.console->set_cursor_position(0, 0);
    k.console->set_cursor_shape(platform::CursorShape::normal);
    platform::set_console(k.console.get());
    screen::writer = screen::ScreenWriter{};
    screen::screen_init();
    return *k.console;
}

// Runs `action`, which may refuse its input as the readers do: with a
// packet::Failure, or by ending the program through fatal_error (a key is
// queued for the error box). Returns whether it refused.
template <class Action>
bool ends_in_fatal_error(platform::HeadlessConsole& console, Action&& action) {
    console.add_key('x');
    try {
        try {
            action();
        } catch (const packet::Failure& failure) {
            // A failure below the screen is a value; the run sequence shows it
            // in the fatal box, as here.
            screen::fatal_error(failure.message.c_str(), failure.status);
        }
    } catch (const screen::FatalExit& exit) {
        FUZZ_CHECK(exit.status == 255);
        return true;
    } catch (const packet::Failure& failure) {
        // Shown as the run sequence shows it: in the fatal box.
        FUZZ_CHECK(failure.status == 255 && !failure.message.empty());
        try {
            screen::fatal_error(failure.message.c_str(), failure.status);
        } catch (const screen::FatalExit&) {
        }
        return true;
    }
    return false;
}

// Takes bytes off the front of the input to steer a run (sizes, modes); what
// is left is the data. Reads past the end give 0.
class InputSplitter {
public:
    InputSplitter(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t take_byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    const std::uint8_t* rest() const { return data_; }
    std::size_t rest_size() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

}  // namespace fuzz
