#include "app/run_sequence.h"

#include <cctype>
#include <new>
#include <string>

#include "app/config.h"
#include "app/program_state.h"
#include "netpick/day_number.h"
#include "netpick/network_picker.h"
#include "packet/message_record.h"
#include "packet/packet_processing.h"
#include "platform/console.h"
#include "platform/system.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "\r\nUsage:\r\nNETLOUPE filename.ext (to view filename.ext)\r\n\r\nor\r\n\r\n"
    "NETLOUPE NETWORKID=x (to pick a packet in network x to view)\r\n";

constexpr const char* kPrefix = "NETWORKID=";
constexpr std::size_t kPrefixLength = 10;

void take_the_clock() {
    const platform::LocalDate date = platform::local_date(platform::now_seconds());
    today = netpick::day_number(static_cast<std::int16_t>(date.year - 1900),
                                static_cast<std::int16_t>(date.month), static_cast<std::int16_t>(date.day));
    start_time = platform::now_seconds();
}

void allocate_buffers() {
    try {
        screen_buffer.assign(static_cast<std::size_t>(buffer_cells), 0);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Not enough memory for screen buf", 255);
    }
    try {
        packet::distribution_buffer.assign(1, 0);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Out of memory", 255);
    }
}

void run_mode(const char* argument) {
    if (is_network_argument(argument)) {
        const long number = parse_network_number(argument + kPrefixLength);
        if (number < 1 || number > network_count) screen::fatal_error("Bad NETWORKID=", 255);
        network_id = static_cast<std::int32_t>(number);
        netpick::PickerMemory memory;
        netpick::run_network_picker(static_cast<std::int16_t>(network_id), {}, memory, {});
    } else {
        // The path is used whole: cutting it would open another file.
        packet::process_packet(argument);
    }
}

void exit_sequence() {
    auto& console = platform::console();
    screen::set_cursor(0, screen::writer.max_row);
    screen::writer.left_margin = 0;
    screen::writer.attribute = 0x07;
    console.set_cursor_shape(platform::CursorShape::normal);
    screen::screen_printf("\r\n\r\n\r\n\r\n");
    screen::screen_printf("\r\n\x03" "UNETLOUPE\x03" "0 version 2.0 - packet viewer for VBBS\r\n");
    console.set_cursor_shape(platform::CursorShape::normal);
}

}  // namespace

bool is_network_argument(const char* argument) {
    for (std::size_t i = 0; i < kPrefixLength; ++i) {
        if (argument[i] == '\0') return false;
        if (std::toupper(static_cast<unsigned char>(argument[i])) != kPrefix[i]) return false;
    }
    return true;
}

long parse_network_number(const char* text) {
    while (*text == ' ' || *text == '\t') ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = (*text++ == '-');
    long value = 0;
    for (; std::isdigit(static_cast<unsigned char>(*text)); ++text) {
        value = value * 10 + (*text - '0');
        if (value > 32767) return -1;   // beyond any network number: refused, never wrapped
    }
    return negative ? -value : value;
}

int run_netloupe(int argc, const char* const* argv) {
    try {
        screen::screen_init();
        if (argc < 2) {
            screen::screen_printf("%s", kUsage);
            return 255;
        }
        platform::console().set_cursor_shape(platform::CursorShape::hidden);
        last_node = 0;
        last_packet = 0;
        take_the_clock();
        load_host_paths();
        load_settings();
        load_network_table();
        allocate_buffers();
        packet::changes_made = 0;
        run_mode(argv[1]);
        exit_sequence();
        return 0;
    } catch (const screen::FatalExit& exit) {
        return exit.status;
    }
}

}  // namespace app
