// The network-wide commands over one node archive of many packets:
// `netloupe --list NETWORKID=1` and `--delete-matching ... NETWORKID=1` with
// nothing matching, over 1,000, 4,000 and 70,000 zipped packets of one message
// each (the last in the 64-bit zip format). Time per entry must stay flat:
// each archive's directory is read a fixed number of times (the counter
// "directory_reads" per run), not once per entry.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "archive/zip_entries.h"
#include "cli/command_line.h"
#include "cli/packet_deletion.h"
#include "cli/packet_inspector.h"
#include "support/network_host.h"
#include "support/packet_builder.h"

namespace {

namespace fs = std::filesystem;

// A host whose network 1 has node 12345 alone, its archive holding `packets`
// copies of one packet of one message; the current directory while it lives.
class ArchiveHost {
public:
    explicit ArchiveHost(std::size_t packets) {
        char pattern[] = "/tmp/netloupe-network-bench-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "NET" / "PKTS");
        fs::create_directories(root_ / "WORK");
        write_sys_paths((root_ / "SYSPATHS.CFG").string(), (root_ / "NET").string());
        const std::string pkts = (root_ / "NET" / "PKTS").string();
        write_text((root_ / "NET" / "NET.1").string(), "NETDIR=" + pkts + "\r\nCLIENT=12345\r\n");
        write_bytes(pkts + "/STATUS.NET", {});
        PacketBuilder packet;
        packet.add({.title = "Weekly report", .from_name = "SYSOP", .text = "All is well\r\n"});
        const Bytes bytes = packet.bytes();
        const std::vector<RawZipEntry> entries(packets, RawZipEntry{"A0000012.345", {bytes.begin(), bytes.end()}});
        write_bytes(pkts + "/Z0000012.345", raw_zip(entries));
        ::setenv("VBBS", root_.c_str(), 1);
        fs::current_path(root_ / "WORK");
    }
    ~ArchiveHost() {
        std::error_code ignored;
        fs::current_path("/", ignored);
        fs::remove_all(root_, ignored);
    }
    ArchiveHost(const ArchiveHost&) = delete;
    ArchiveHost& operator=(const ArchiveHost&) = delete;

    // Made once per size for all the benchmarks of that size.
    static void use(std::size_t packets) {
        static std::map<std::size_t, std::unique_ptr<ArchiveHost>> hosts;
        if (!hosts.count(packets)) {
            hosts.clear();   // one host at a time: each one is the current directory
            hosts[packets] = std::make_unique<ArchiveHost>(packets);
        }
        fs::current_path(hosts[packets]->root_ / "WORK");
        ::setenv("VBBS", hosts[packets]->root_.c_str(), 1);
    }

private:
    fs::path root_;
};

cli::CommandLine command(std::vector<const char*> args) {
    args.insert(args.begin(), "netloupe");
    return cli::read_command_line(static_cast<int>(args.size()), args.data());
}

void run_counted(benchmark::State& state, const cli::CommandLine& line, bool deletion) {
    ArchiveHost::use(static_cast<std::size_t>(state.range(0)));
    const packet::NetworkTable networks{{"DIRECTmail", "ALPHANET"}};
    std::FILE* null = std::fopen("/dev/null", "w");
    std::uint64_t reads = 0;
    for (auto _ : state) {
        const std::uint64_t before = archive::central_directory_reads();
        const cli::InspectorOutput output{null, null, false, platform::ColourMode::none};
        const int status = deletion ? cli::run_deletion(line, networks, output) : cli::run_inspector(line, networks, output);
        if (status != 0) state.SkipWithError("the command failed");
        reads = archive::central_directory_reads() - before;
    }
    std::fclose(null);
    state.counters["directory_reads"] = static_cast<double>(reads);
    state.counters["per_entry"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_ListNetworkArchive(benchmark::State& state) {
    run_counted(state, command({"--list", "NETWORKID=1"}), false);
}

void BM_DeleteMatchingNothingInNetworkArchive(benchmark::State& state) {
    run_counted(state, command({"--delete-matching", "title=nothing like it", "NETWORKID=1"}), true);
}

}  // namespace

BENCHMARK(BM_ListNetworkArchive)->Arg(1000)->Arg(4000)->Arg(70000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DeleteMatchingNothingInNetworkArchive)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(70000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
