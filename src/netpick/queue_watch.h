// The folders the node and packet lists come from (the packet folder, which
// holds STATUS.NET, and the folder of NET.x), followed while a list is shown
// so that it shows the queue as it is now. A list reads again when something
// changed that it has not shown yet, but not sooner than kReadIntervalMs
// after its last reading, so that a burst of changes (a tosser writing a
// thousand packets) is shown a few times a second and read no more often.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/network_settings.h"
#include "platform/files/folder_watch.h"

namespace netpick {

class QueueWatch {
public:
    static constexpr int kReadIntervalMs = 250;

    // Follows nothing until `follow`; with WatchMode::off never anything.
    QueueWatch(platform::WatchMode mode, std::string net_dir);

    // Follows the folders of `settings` from now on (NET.x may have been
    // changed to name another packet folder); the same folders go on as they were.
    void follow(const host::NetworkSettings& settings);
    bool on() const { return watch_ != nullptr; }

    // One list's view of the queue: the changes it has shown, and when it
    // last read.
    struct View {
        std::uint64_t shown = 0;
        std::int64_t read_ms = -1;
    };
    // What a list waits on besides the keys: the watch; or, while a change
    // is waiting for its time, only that moment.
    platform::WakeSource wake_source(const View& view) const;
    // Takes the watch's news; true when the list is to read again now.
    bool due(const View& view);
    // Takes the watch's news; true when something changed that the list has
    // not shown, whenever it last read (a list shown again catches up at once).
    bool behind(const View& view);
    // The list has read again: it shows everything seen until now.
    void read(View& view) const;

private:
    void take_news();

    platform::WatchMode mode_;
    std::string net_dir_;
    std::vector<std::string> folders_;
    std::unique_ptr<platform::FolderWatch> watch_;
    std::uint64_t changes_ = 0;
};

// What keeps a shown list live: the watch, the list's view of it, and the
// reading of the list's items again (it changes the items the list shows).
struct LiveList {
    QueueWatch& watch;
    QueueWatch::View view;
    std::function<void()> read_again;
};

}  // namespace netpick
