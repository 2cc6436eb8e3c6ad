// The benchmarks' packet: messages of about 2,340 bytes each (100,000 make
// about 234 MB), a short address block and some 25 lines of text with ANSI
// colours, each line shorter than the screen is wide. Built straight from
// the record format by the tests' record builder.
#pragma once

#include <fstream>
#include <string>

#include "support/packet_builder.h"

namespace bench {

constexpr std::size_t kBenchTextBytes = 2200;

inline std::string bench_message_text(int message) {
    std::string text;
    for (int line = 1; text.size() < kBenchTextBytes; ++line) {
        text += "\x1b[1;3" + std::to_string(1 + (message + line) % 7) + "mLine " + std::to_string(line) +
                "\x1b[0m of message " + std::to_string(message) +
                ": words and text that fill the row out to the edge\r\n";
    }
    return text;
}

// Message i (from 0) of the benchmarks' packet.
inline TestMessage bench_message(int i) {
    TestMessage m;
    m.from_user = static_cast<std::uint32_t>(1000 + i % 500);
    m.to_user = static_cast<std::uint32_t>(1 + i % 50);
    m.from_net = 1;
    m.to_net = 1;
    m.posted_time = 820000000 + i * 60;
    m.title = "Benchmark message " + std::to_string(i + 1);
    m.from_name = "SENDER " + std::to_string(i % 97);
    m.from_node = "1@" + std::to_string(100 + i % 40);
    m.to_name = "RECIPIENT";
    m.to_node = "2@" + std::to_string(200 + i % 30);
    m.distribution.assign(static_cast<std::size_t>(i % 3), 1001);
    m.text = bench_message_text(i + 1);
    return m;
}

// Writes a packet of `messages` benchmark messages; the bytes written, or -1.
inline std::int64_t write_bench_packet(const std::string& path, int messages) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    std::int64_t written = 0;
    for (int i = 0; i < messages; ++i) {
        const Bytes bytes = message_bytes(bench_message(i));
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written += static_cast<std::int64_t>(bytes.size());
    }
    out.close();
    return out ? written : -1;
}

// A text of 30 rows on which a find of (a+)+Q or (.*){4}Q[0-9] backtracks
// long: each row holds three runs of 22 a's and a Q. A run costs each pattern
// millions of steps but stays below PCRE2's match limit, so a find through
// a packet of them goes on for many minutes unless stopped.
inline std::string backtracking_text() {
    const std::string run(22, 'a');
    std::string text;
    for (int line = 0; line < 30; ++line) text += run + " b " + run + " b " + run + " b Q\r\n";
    return text;
}

// Writes a packet of `messages` messages of that text; the bytes written, or -1.
inline std::int64_t write_backtracking_packet(const std::string& path, int messages) {
    TestMessage m;
    m.text = backtracking_text();
    const Bytes bytes = message_bytes(m);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < messages; ++i)
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return out ? static_cast<std::int64_t>(bytes.size()) * messages : -1;
}

}  // namespace bench
