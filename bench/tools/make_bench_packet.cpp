// make_bench_packet: writes the benchmarks' packet, and the same message
// texts as a plain text file for a pager.
//
//   make_bench_packet MESSAGES PACKET [TEXT_FILE]
//   make_bench_packet --backtracking MESSAGES PACKET
//
// The text file holds the texts of the first 20 messages with LF line ends,
// as a pager shows them. --backtracking writes messages on which a find of
// (a+)+Q backtracks long (bench::backtracking_text).
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "bench_packet.h"

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--backtracking") {
        if (bench::write_backtracking_packet(argv[3], std::atoi(argv[2])) < 0) {
            std::perror(argv[3]);
            return 1;
        }
        return 0;
    }
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_bench_packet MESSAGES PACKET [TEXT_FILE]\n"
                             "       make_bench_packet --backtracking MESSAGES PACKET\n");
        return 2;
    }
    if (bench::write_bench_packet(argv[2], std::atoi(argv[1])) < 0) {
        std::perror(argv[2]);
        return 1;
    }
    if (argc == 4) {
        std::ofstream text_file(argv[3], std::ios::binary | std::ios::trunc);
        for (int i = 0; i < 20; ++i)
            for (char c : bench::bench_message(i).text)
                if (c != '\r') text_file.put(c);
        if (!text_file) {
            std::perror(argv[3]);
            return 1;
        }
    }
    return 0;
}
