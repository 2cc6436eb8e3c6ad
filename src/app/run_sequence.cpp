// The program's entry (run_netloupe) and its run sequence: the command line,
// start-up, one mode (file or network), and the exit.
#include "app/run_sequence.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "app/packet_session.h"
#include "app/run_state.h"
#include "archive/zipped_packet.h"
#include "build_info.h"
#include "cli/inspected_packet.h"
#include "cli/network_argument.h"
#include "host/config.h"
#include "host/day_number.h"
#include "netpick/network_picker.h"
#include "netpick/packet_chooser.h"
#include "packet/failure.h"
#include "packet/open_packet.h"
#include "packet/packet_damage.h"
#include "platform/files/files.h"
#include "platform/files/folder_watch.h"
#include "platform/system/system.h"
#include "platform/terminal/console.h"
#include "screen/fatal_error.h"
#include "screen/screen_writer.h"
#include "viewer/viewer.h"

namespace app {

namespace {

constexpr const char* kUsage =
    "\r\nUsage:\r\nNETLOUPE filename.ext (to view filename.ext)\r\n\r\nor\r\n\r\n"
    "NETLOUPE NETWORKID=x (to pick a packet in network x to view)\r\n";

void take_the_clock(RunState& run) {
    run.start_time = platform::now_seconds();
    run.today = host::local_day_number(run.start_time);
}

text::ScreenBuffer allocate_screen_buffer(const host::HostConfig& config) {
    try {
        return text::ScreenBuffer(screen_buffer_cells(config.settings.buffer_lines), 0);
    } catch (const std::bad_alloc&) {
        screen::fatal_error("Not enough memory for screen buf", 255);
    }
}

// An entry of a node's archive named as ARCHIVE:ENTRY, viewed as network
// mode views a zipped packet: unpacked into the current directory, put back
// into the archive after a save, and its copy removed.
void view_archive_entry(const cli::PacketSource& source, const PacketViewer& view, SessionTrash& trash) {
    const std::string& name = source.entry;
    if (name.find_first_of("/\\") != std::string::npos)
        packet::fail("Can't edit " + source.shown + ": the entry's name has a folder in it");
    packet::ZipOrigin origin{source.path, source.index};
    std::string reason;
    switch (netpick::unpack_swapping(origin, name, reason)) {
        case archive::Unpacked::yes:
            break;
        case archive::Unpacked::name_taken:
            packet::fail("Error: there is already a file named " + name + " in the current directory");
        case archive::Unpacked::not_started:
            packet::fail(std::string("Error running PKUNZIP (") + std::strerror(errno) + ")");
        case archive::Unpacked::failed:
            packet::fail("PKUNZIP could not unpack " + name + (reason.empty() ? "" : " (" + reason + ")"));
    }
    if (const std::optional<packet::Failure> failure = run_packet_session(name, origin, view, trash)) throw *failure;
}

// The line after the screen for a damaged packet that was open: the packet
// and its first defect (the last such packet of the run).
void note_damage(const packet::OpenPacket& packet, std::string& after_screen) {
    if (!packet.damage.empty()) after_screen = damaged_packet_line(packet);
}

void run_mode(const char* argument, const host::HostConfig& config, RunState& run, text::ScreenBuffer& buffer,
              std::string& after_screen) {
    viewer::ViewerContext context{buffer, config.settings.buffer_lines, config.networks, run.start_time,
                                  run.search, run.find, run.display};
    const PacketViewer view = [&context, &after_screen](packet::OpenPacket& packet) {
        note_damage(packet, after_screen);
        viewer::view_messages(packet, context);
    };

    if (cli::is_network_argument(argument)) {
        const std::optional<std::int16_t> network_id = cli::named_network(argument, config.networks);
        if (!network_id) {
            after_screen = bad_network_line(argument, config.networks);
            screen::fatal_error(cli::kBadNetworkText, 255);
        }
        run.network_id = *network_id;
        run.trash.network = config.networks.name_of(*network_id);
        const netpick::NetworkContext network{config.paths.net_dir, run.today,
                                              platform::watch_mode_from_environment()};
        // A packet that cannot be opened goes back to the packet list, which names it.
        // A hit of the network find opens its packet at its message, the match shown.
        const netpick::OpenPacketAtFn open_at = [&](const std::string& path, const std::optional<packet::ZipOrigin>& zip,
                                                    const netpick::PacketStart& start) {
            const PacketViewer view_at = [&](packet::OpenPacket& packet) {
                note_damage(packet, after_screen);
                viewer::view_messages(packet, context, {start.message, start.pattern, start.row});
            };
            return run_packet_session(path, zip, view_at, run.trash);
        };
        netpick::run_network_picker(*network_id, network, run.pickers,
                                    [&view, &run](const std::string& path, const std::optional<packet::ZipOrigin>& zip) {
                                        return run_packet_session(path, zip, view, run.trash);
                                    },
                                    open_at);
    } else {
        // The path is used whole: cutting it would open another file. Only a
        // name that is no file may be ARCHIVE:ENTRY.
        std::string problem;
        const cli::PacketSource source = cli::packet_source(argument, problem);
        if (!problem.empty()) packet::fail(problem);
        if (source.in_archive) {
            view_archive_entry(source, view, run.trash);
        } else if (const std::optional<packet::Failure> failure =
                       run_packet_session(argument, std::nullopt, view, run.trash)) {
            throw *failure;
        }
    }
}

// What the program cannot go on from ends it with the fatal box.
int end_with_fatal_box(const packet::Failure& failure) {
    try {
        screen::fatal_error(failure.message.c_str(), failure.status);
    } catch (const screen::FatalExit& exit) {
        return exit.status;
    }
}

// SYSPATHS.CFG first: without it there is no host at all, and the line after
// the screen says how to name one.
host::HostConfig load_config(std::string& after_screen) {
    host::HostConfig config;
    try {
        host::load_host_paths(config);
    } catch (const packet::Failure&) {
        after_screen = host::no_host_line();
        throw;
    }
    host::load_settings(config);
    host::load_network_table(config);
    return config;
}

void exit_sequence() {
    auto& console = platform::console();
    screen::set_cursor(0, screen::writer.max_row());
    screen::writer.left_margin = 0;
    screen::writer.attribute = screen::kNormalAttribute;
    console.set_cursor_shape(platform::CursorShape::normal);
    screen::screen_printf("\r\n\r\n\r\n\r\n");
    screen::screen_printf("\r\n\x03" "UNETLOUPE\x03" "0 version %s - packet viewer for VBBS\r\n",
                          build_info::kVersion);
    console.set_cursor_shape(platform::CursorShape::normal);
}

}  // namespace

std::size_t screen_buffer_cells(std::int16_t buffer_lines) {
    return static_cast<std::size_t>(platform::console().columns()) * static_cast<std::size_t>(buffer_lines);
}

std::string damaged_packet_line(const packet::OpenPacket& packet) {
    // A packet unpacked from a node's archive is named as the entry it is.
    const std::string shown = packet.zip ? packet.zip->archive_path + ":" + packet.path : packet.path;
    return "netloupe: " + packet::damaged_packet_text(shown, packet.damage);
}

std::string usage_lines() {
    std::string lines;
    for (const char* c = kUsage; *c; ++c)
        if (*c != '\r') lines += *c;
    return lines;
}

std::string bad_network_line(const char* argument, const packet::NetworkTable& networks) {
    std::string line = "netloupe: " + std::string(argument) + " names no network of this host; ";
    if (networks.network_count() == 0) return line + "NET.0 names none";
    line += "its networks:";
    for (std::int32_t network = 1; network <= networks.network_count(); ++network)
        line += (network == 1 ? " NETWORKID=" : ", NETWORKID=") + std::to_string(network) + " (" +
                networks.name_of(network) + ")";
    return line;
}

std::string trashed_line(std::size_t trashed) {
    return "netloupe: " + std::to_string(trashed) + (trashed == 1 ? " message" : " messages") +
           " went to the trash (netloupe --trash lists them)";
}

RunEnd run_netloupe(int argc, const char* const* argv, const RunOptions& options) {
    RunEnd end;
    RunState run;
    run.trash.wanted = !options.no_trash;
    try {
        screen::screen_init();
        if (argc < 2) {
            screen::screen_printf("%s", kUsage);
            end.status = 255;
            return end;
        }
        platform::console().set_cursor_shape(platform::CursorShape::hidden);
        take_the_clock(run);
        const host::HostConfig config = load_config(end.after_screen);
        text::ScreenBuffer buffer = allocate_screen_buffer(config);
        run_mode(argv[1], config, run, buffer, end.after_screen);
        exit_sequence();
        end.status = 0;
    } catch (const packet::Failure& failure) {
        end.status = end_with_fatal_box(failure);
    } catch (const screen::FatalExit& exit) {
        end.status = exit.status;
    }
    // Also after a fatal end: what earlier saves put there is there.
    if (run.trash.trashed > 0 && end.after_screen.empty()) end.after_screen = trashed_line(run.trash.trashed);
    return end;
}

}  // namespace app
