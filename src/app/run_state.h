// What is truly run-wide: taken or set once at start-up, or remembered from
// one use of a screen to the next for the whole run. The run sequence owns the
// one instance and hands each part to the code that reads or changes it.
#pragma once

#include <cstdint>

#include "app/packet_session.h"
#include "netpick/network_picker.h"
#include "viewer/viewer_context.h"

namespace app {

struct RunState {
    std::int64_t start_time = 0;     // seconds since 1970, taken once at start-up
    std::int32_t today = 0;          // day_number of the local date at start-up, full year
    std::int32_t network_id = 0;     // the NETWORKID= of network mode
    netpick::PickerMemory pickers;   // the node and packet choosers' bars
    viewer::SearchMemory search;     // the search's field and string
    viewer::FindMemory find;         // the find's pattern
    viewer::DisplayMemory display;   // the control lines shown or hidden (K)
    SessionTrash trash;              // how saves use the trash, and how many messages went there
};

}  // namespace app
