// The "Choose a node" list: one row per node with its waiting packets, its
// last contact and its totals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/node_figures.h"
#include "host/node_table.h"
#include "netpick/queue_watch.h"

namespace netpick {

// The last-contact columns of a node's row: "m/dd/yy" and "(n days)", both
// empty when there is no date (year 00). `today` is day_number of the local
// date with its full year.
struct ContactTexts {
    std::string date;
    std::string days;
};
ContactTexts contact_texts(const std::string& last_date, std::int32_t today);
ContactTexts contact_texts(const std::optional<host::LastContact>& contact);

// The list chooser's row callback for the node table. A node whose mail
// changed (mail_changed) has its number in yellow: the row's text is the same.
void draw_node_row(const host::NodeTable& table, std::int32_t today, std::int16_t column, std::int16_t row,
                   std::int16_t width, std::int16_t index, std::uint8_t attribute);

// What the node list ended with: the node chosen, -1 for Esc, Ctrl-L to
// read the network again, or `/` to find in the whole network, with the
// bar's node in `index` for the last two.
struct NodeChoice {
    std::int16_t index = -1;
    bool read_again = false;
    bool find = false;
};

// Where the bar goes in a table read again: on the node `node`, else as near
// its old place `index` as the table allows.
std::int16_t row_of_node(const host::NodeTable& table, std::optional<std::uint32_t> node, std::int16_t index);

// Shows the list with the bar on `initial`. An empty table gives an empty
// list that only Esc (or Ctrl-L or /) leaves. With `live`, the table is read
// again (through it) when its folders changed, at every showing and while
// the list waits for a key; the bar stays on its node.
NodeChoice choose_node(const host::NodeTable& table, std::int32_t today, std::int16_t initial, LiveList* live = nullptr);

}  // namespace netpick
