#include "app/progress_boxes.h"

#include "platform/terminal/console.h"
#include "screen/screen_writer.h"

namespace app {

namespace {
constexpr std::uint8_t kScanBoxAttribute = 0x5F;   // bright white on magenta
constexpr std::uint8_t kSaveBoxAttribute = 0x4F;   // bright white on red
}  // namespace

void ProgressBox::started() {
    std::int16_t column = -1, row = -1;
    screen::open_box(column, row, 25, 3, attribute_, &region_, "");
    screen::screen_printf("%s", label_);
    screen::get_cursor(percent_column_, percent_row_);
}

void ProgressBox::advanced(std::int64_t percent) {
    screen::screen_printf_at(percent_column_, percent_row_, "%ld%%  ", static_cast<long>(percent));
    // Long work shows its progress now and then, never per record.
    platform::console().present_throttled();
}

void ProgressBox::finished() { screen::restorescreen(region_); }

ProgressBox scan_progress_box() { return ProgressBox(kScanBoxAttribute, "Scanning packet: "); }
ProgressBox save_progress_box() { return ProgressBox(kSaveBoxAttribute, "Saving changes: "); }

}  // namespace app
