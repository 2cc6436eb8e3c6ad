// make_bench_packet: writes the benchmarks' packet, and the same message
// texts as a plain text file for a pager.
//
//   make_bench_packet MESSAGES PACKET [TEXT_FILE]
//
// The text file holds the texts of the first 20 messages with LF line ends,
// as a pager shows them.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench_packet.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_bench_packet MESSAGES PACKET [TEXT_FILE]\n");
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
