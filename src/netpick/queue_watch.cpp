/*
 * Turns changes in the watched folders into a counter; a list is out of date while its View's
 * shown differs from it. follow starts the watch, due and behind move the watch's news into the
 * counter, and read copies the counter into the View.
 */
#include "netpick/queue_watch.h"

#include <utility>

#include "platform/system/system.h"

namespace netpick {

QueueWatch::QueueWatch(platform::WatchMode mode, std::string net_dir) : mode_(mode), net_dir_(std::move(net_dir)) {}

void QueueWatch::follow(const host::NetworkSettings& settings) {
    if (mode_ == platform::WatchMode::off) return;
    std::vector<std::string> folders{settings.packet_dir, net_dir_};
    if (watch_ && folders == folders_) return;
    folders_ = std::move(folders);
    watch_ = std::make_unique<platform::FolderWatch>(folders_, mode_);
    ++changes_;   // what happened in the new folders before is not known
}

platform::WakeSource QueueWatch::wake_source(const View& view) const {
    if (!watch_) return {};
    // A waiting change needs only a time: a list that read at 1000 ms wakes at 1250.
    if (view.shown != changes_) return {-1, view.read_ms + kReadIntervalMs};
    return watch_->wake_source();
}

void QueueWatch::take_news() {
    if (watch_ && watch_->take_changes()) ++changes_;
}

bool QueueWatch::due(const View& view) {
    take_news();
    // A View that was never read has read_ms -1 and skips the interval.
    return view.shown != changes_ && (view.read_ms < 0 || platform::monotonic_ms() >= view.read_ms + kReadIntervalMs);
}

bool QueueWatch::behind(const View& view) {
    take_news();
    return view.shown != changes_;
}

void QueueWatch::read(View& view) const {
    view.shown = changes_;
    view.read_ms = platform::monotonic_ms();
}

}  // namespace netpick
