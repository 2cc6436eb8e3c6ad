// The small centred boxes that show how far the scan or the save has got.
#pragma once

#include <cstdint>

#include "packet/progress.h"
#include "screen/boxes.h"

namespace app {

class ProgressBox : public packet::ProgressReport {
public:
    // A 25 x 3 box in `attribute` with `label` in it; the percentage goes
    // where the label ends.
    ProgressBox(std::uint8_t attribute, const char* label) : attribute_(attribute), label_(label) {}

    void started() override;
    void advanced(std::int64_t percent) override;
    void finished() override;

private:
    std::uint8_t attribute_;
    const char* label_;
    screen::SavedRegion region_;   // the screen under the box, put back when finished
    std::int16_t percent_column_ = 0;
    std::int16_t percent_row_ = 0;
};

// Bright white on magenta, "Scanning packet: ".
ProgressBox scan_progress_box();
// Bright white on red, "Saving changes: ".
ProgressBox save_progress_box();

}  // namespace app
