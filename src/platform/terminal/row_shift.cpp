/*
 * Finds one vertical shift of a band of rows that brings a shown screen closer to a wanted one,
 * and applies such a shift to a cell array. The search hashes the rows of both screens once, then
 * scores runs of matching rows at each distance in the permitted directions. A positive line count
 * moves rows up, a negative one down.
 */
#include "platform/terminal/row_shift.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

// Row hashes first, so that most comparisons are one number.
std::vector<std::uint64_t> row_hashes(const CellRows& screen) {
    std::vector<std::uint64_t> hashes(static_cast<std::size_t>(screen.rows));
    for (int row = 0; row < screen.rows; ++row) {
        const std::uint32_t* cell = screen.cells + static_cast<std::size_t>(row) * screen.stride;
        std::uint64_t h = 14695981039346656037ull;
        for (int column = 0; column < screen.columns; ++column) h = (h ^ cell[column]) * 1099511628211ull;
        hashes[static_cast<std::size_t>(row)] = h;
    }
    return hashes;
}

class RowMatcher {
public:
    RowMatcher(const CellRows& shown, const CellRows& wanted)
        : shown_(shown), wanted_(wanted), shown_hashes_(row_hashes(shown)), wanted_hashes_(row_hashes(wanted)) {}

    // Whether wanted row `w` is what shown row `s` holds.
    bool same(int w, int s) const {
        if (wanted_hashes_[static_cast<std::size_t>(w)] != shown_hashes_[static_cast<std::size_t>(s)]) return false;
        // Different rows can share a hash, so a match is confirmed on the cells themselves.
        return std::memcmp(wanted_.cells + static_cast<std::size_t>(w) * wanted_.stride,
                           shown_.cells + static_cast<std::size_t>(s) * shown_.stride,
                           static_cast<std::size_t>(wanted_.columns) * sizeof(std::uint32_t)) == 0;
    }
    // Rows first .. last (inclusive) that are right where they are.
    int right_in_place(int first, int last) const {
        int count = 0;
        for (int row = first; row <= last; ++row) count += same(row, row);
        return count;
    }

private:
    const CellRows& shown_;
    const CellRows& wanted_;
    std::vector<std::uint64_t> shown_hashes_;
    std::vector<std::uint64_t> wanted_hashes_;
};

}  // namespace

std::optional<RowShift> find_row_shift(const CellRows& shown, const CellRows& wanted, const ShiftDirections& can) {
    const int rows = std::min(shown.rows, wanted.rows);
    const RowMatcher match(shown, wanted);
    std::optional<RowShift> best;
    int best_score = 0;
    auto consider = [&](int top, int bottom, int lines, int moved_first, int moved_last, int freed_first,
                        int freed_last) {
        if (moved_first > moved_last) return;
        // Rows already right gain nothing by moving, and right rows in the freed band are lost:
        // moving 4 rows of which 1 was right, with 1 lost, scores 2.
        const int gained = (moved_last - moved_first + 1) - match.right_in_place(moved_first, moved_last);
        const int lost = match.right_in_place(freed_first, freed_last);
        // Strictly greater, so a shift without net gain is never chosen and a tie keeps the one
        // found first, at the shorter distance.
        if (gained - lost > best_score) {
            best_score = gained - lost;
            best = RowShift{top, bottom, lines};
        }
    };
    for (int lines = 1; lines < rows; ++lines) {
        // Up: wanted row r is shown row r + lines, for a run of rows first .. last.
        for (int row = 0; can.up && row + lines < rows;) {
            if (!match.same(row, row + lines)) {
                ++row;
                continue;
            }
            const int first = row;
            while (row + lines < rows && match.same(row, row + lines)) ++row;
            const int last = row - 1;
            // Rows before lowest_up_top are cut from the run; if none remain, consider() ignores
            // it.
            const int top = std::max(first, can.lowest_up_top);
            // Shown A B C D E, wanted B C D E F: at distance 1 rows 0 to 3 match, so the band is 0
            // to 4 and row 4 is freed.
            consider(top, last + lines, lines, top, last, last + 1, last + lines);
        }
        // Down: wanted row r is shown row r - lines.
        for (int row = lines; can.down && row < rows;) {
            if (!match.same(row, row - lines)) {
                ++row;
                continue;
            }
            const int first = row;
            while (row < rows && match.same(row, row - lines)) ++row;
            const int last = row - 1;
            consider(first - lines, last, -lines, first, last, first - lines, first - 1);
        }
    }
    return best;
}

void apply_row_shift(std::vector<std::uint32_t>& cells, int stride, const RowShift& shift, std::uint32_t fill) {
    const std::size_t row_cells = static_cast<std::size_t>(stride);
    auto row_at = [&](int row) { return cells.begin() + static_cast<std::ptrdiff_t>(row * row_cells); };
    if (shift.lines > 0) {
        std::copy(row_at(shift.top + shift.lines), row_at(shift.bottom + 1), row_at(shift.top));
        std::fill(row_at(shift.bottom + 1 - shift.lines), row_at(shift.bottom + 1), fill);
    } else if (shift.lines < 0) {
        const int lines = -shift.lines;
        // Moving down overlaps the other way, so the copy runs from the end; a forward copy would
        // overwrite rows not yet read.
        std::copy_backward(row_at(shift.top), row_at(shift.bottom + 1 - lines), row_at(shift.bottom + 1));
        std::fill(row_at(shift.top), row_at(shift.top + lines), fill);
    }
}

}  // namespace platform
