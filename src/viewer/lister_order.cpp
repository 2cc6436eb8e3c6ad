/*
 * Sorts a list of message numbers and leaves the summaries and posting times where they are, so a
 * lister row leads to its message by index. The order itself is a plain value that the caller
 * keeps and steps on.
 */
#include "viewer/lister_order.h"

#include <algorithm>
#include <numeric>
#include <string_view>

#include "platform/system/ascii_case.h"

namespace viewer {

namespace {

// Compared as unsigned bytes, so that characters from 0x80 up sort after ASCII even where char is
// signed. A text that is the beginning of another comes first.
bool before_ignoring_case(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(platform::ascii_upper(x)) < static_cast<unsigned char>(platform::ascii_upper(y));
    });
}

// The text a row is sorted by: the column as the lister shows it.
std::string_view sort_text(const packet::ListerRecord& summary, ListerOrder order) {
    switch (order) {
        case ListerOrder::from: return summary.from_text;
        case ListerOrder::to: return summary.to_text;
        // Only Title gets here, as lister_order_of handles packet order and date without this
        // function.
        default: return summary.title;
    }
}

}  // namespace

ListerOrder next_lister_order(ListerOrder order) {
    switch (order) {
        case ListerOrder::packet: return ListerOrder::date;
        case ListerOrder::date: return ListerOrder::from;
        case ListerOrder::from: return ListerOrder::to;
        case ListerOrder::to: return ListerOrder::title;
        case ListerOrder::title: return ListerOrder::packet;
    }
    // Reached only by a value outside the enumeration.
    return ListerOrder::packet;
}

const char* lister_order_name(ListerOrder order) {
    switch (order) {
        case ListerOrder::packet: return "Packet";
        case ListerOrder::date: return "Date";
        case ListerOrder::from: return "From";
        case ListerOrder::to: return "To";
        case ListerOrder::title: return "Title";
    }
    return "";
}

// `posted` is indexed by message number and needs an entry for each summary when sorting by date.
// Times 30, 10, 10 give the rows 1, 2, 0.
std::vector<std::uint32_t> lister_order_of(const std::vector<packet::ListerRecord>& summaries,
                                           const std::vector<std::int32_t>& posted, ListerOrder order) {
    std::vector<std::uint32_t> rows(summaries.size());
    // Row n starts as message n, which already is packet order.
    std::iota(rows.begin(), rows.end(), 0u);
    // Stable: equal messages stay in packet order.
    if (order == ListerOrder::date)
        std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) { return posted[a] < posted[b]; });
    else if (order != ListerOrder::packet)
        std::stable_sort(rows.begin(), rows.end(), [&](std::uint32_t a, std::uint32_t b) {
            return before_ignoring_case(sort_text(summaries[a], order), sort_text(summaries[b], order));
        });
    return rows;
}

}  // namespace viewer
