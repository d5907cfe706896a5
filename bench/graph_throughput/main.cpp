// graph_throughput [megabytes]: the graph runtime's streaming cost against
// its physical limit, a plain memcpy of the same data in the same chunks.
// Both copy from a tone table of twice the last-level cache (at least 64
// MB), so that every byte comes from memory as a decoder's output would,
// and move sixteen times the table or more, so that memcpy takes at least
// a second and a half (or the megabytes given: below a second a side the
// timing is noise), in turn five times; the median of the
// rounds' ratios must stay within 10 % of memcpy. The graph's sink must have
// seen every byte. Both sides copy every byte once from a table of the same
// size into buffers of the same chunks, and each prints the page faults of
// its timed part: neither pays for faulting in its table or buffers there
// (the graph's first buffers aside, a few dozen pages).
#include "bench/support/PairedRuns.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "support/SyntheticFilters.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

using namespace synthetic;

namespace {

constexpr LONG kChunk = 64 * 1024;
constexpr DWORD kRate = 44100;
constexpr LONG kBlockAlign = 4;

// Whole seconds of 16-bit stereo tone that take twice the last-level cache, at least 64 MB.
int TableSeconds()
{
    long cache = std::max(sysconf(_SC_LEVEL3_CACHE_SIZE), sysconf(_SC_LEVEL2_CACHE_SIZE));
    long long bytes = std::max<long long>(2LL * cache, 64LL << 20);
    return int((bytes + kRate * kBlockAlign - 1) / (kRate * kBlockAlign));
}

// Rounds of each side, taken in turn, so that a change in the machine's
// load falls on both.
constexpr int kRounds = 5;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

long PageFaults()
{
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    return self.ru_minflt + self.ru_majflt;
}

// A side's timed part: its seconds (-1 when it failed) and page faults.
struct Timing {
    double seconds = -1;
    long faults = 0;
};

// Times the work from here to Stop.
class Stopwatch {
public:
    Stopwatch() : m_faults(PageFaults()), m_begin(std::chrono::steady_clock::now()) {}
    Timing Stop() const { return {Seconds(std::chrono::steady_clock::now() - m_begin), PageFaults() - m_faults}; }

private:
    long m_faults;
    std::chrono::steady_clock::time_point m_begin;
};

// Runs the free-running graph; the bytes the sink saw in *bytes. -1 seconds
// when it did not run to its end or the sink did not see every byte sent.
Timing RunGraph(LONGLONG wanted, int tableSeconds, LONGLONG* bytes)
{
    ComPtr<IFilterGraph2> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2, graph.PutVoid())))
        return {};
    ToneSettings tone;
    tone.duration = wanted / kBlockAlign * kUnitsPerSecond / kRate;
    tone.bufferBytes = kChunk;
    tone.bufferCount = 4;
    tone.tableSeconds = tableSeconds;
    ComPtr<CToneSource> source(new CToneSource(tone));
    ComPtr<CPassThrough> pass(new CPassThrough());
    ComPtr<CCountingSink> sink(new CCountingSink());
    graph->AddFilter(source.Get(), u"Tone");
    graph->AddFilter(pass.Get(), u"Pass");
    graph->AddFilter(sink.Get(), u"Sink");
    auto pin = [](IBaseFilter* f, PIN_DIRECTION d) { return dshow::PinsOf(f, d).at(0).Get(); };
    graph->ConnectDirect(pin(source.Get(), PINDIR_OUTPUT), pin(pass.Get(), PINDIR_INPUT), nullptr);
    graph->ConnectDirect(pin(pass.Get(), PINDIR_OUTPUT), pin(sink.Get(), PINDIR_INPUT), nullptr);
    ComPtr<IMediaFilter> filter;
    ComPtr<IMediaControl> control;
    ComPtr<IMediaEvent> events;
    graph.As(IID_IMediaFilter, filter);
    graph.As(IID_IMediaControl, control);
    graph.As(IID_IMediaEvent, events);
    filter->SetSyncSource(nullptr);

    const Stopwatch watch;
    control->Run();
    LONG code = 0;
    HRESULT hr = events->WaitForCompletion(-1, &code);
    const Timing timing = watch.Stop();
    control->Stop();
    *bytes = sink->Bytes();
    const LONGLONG sent = tone.duration * kRate / kUnitsPerSecond * kBlockAlign; // what the source's frames make
    return SUCCEEDED(hr) && code == EC_COMPLETE && *bytes == sent ? timing : Timing{};
}

// The tone of the source's table, the same number of seconds.
std::vector<std::int16_t> ToneTable(int tableSeconds)
{
    std::vector<std::int16_t> table(std::size_t(kRate) * 2 * std::size_t(tableSeconds));
    for (std::size_t i = 0; i < kRate * 2; ++i)
        table[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i / 2) / kRate));
    for (std::size_t at = kRate * 2; at < table.size(); at += kRate * 2)
        std::memcpy(table.data() + at, table.data(), kRate * 2 * sizeof(std::int16_t));
    return table;
}

// Copies the bytes from the table, chunk by chunk.
Timing RunMemcpy(LONGLONG bytes, const std::vector<std::int16_t>& table, std::uint64_t* check)
{
    std::vector<BYTE> buffers(4 * static_cast<std::size_t>(kChunk));
    const BYTE* from = reinterpret_cast<const BYTE*>(table.data());
    std::size_t tableBytes = table.size() * sizeof(std::int16_t);
    std::size_t at = 0, turn = 0;
    std::uint64_t sink = 0;
    const Stopwatch watch;
    for (LONGLONG done = 0; done < bytes; done += kChunk, turn = (turn + 1) % 4) {
        BYTE* to = buffers.data() + turn * static_cast<std::size_t>(kChunk);
        std::size_t wanted = static_cast<std::size_t>(std::min<LONGLONG>(kChunk, bytes - done));
        for (std::size_t copied = 0; copied < wanted;) {
            std::size_t n = std::min(wanted - copied, tableBytes - at);
            std::memcpy(to + copied, from + at, n);
            copied += n;
            at = (at + n) % tableBytes;
        }
        sink += to[wanted - 1];
    }
    const Timing timing = watch.Stop();
    *check = sink; // read, so that the copies are not left out
    return timing;
}

// Sixteen times the table, or as many times as memcpy takes at least
// kLeastSeconds for, measured on one pass: below that a side's time is
// mostly the noise of a busy machine.
LONGLONG DefaultBytes(const std::vector<std::int16_t>& table, LONGLONG tableBytes)
{
    constexpr double kLeastSeconds = 1.5;
    std::uint64_t check = 0;
    RunMemcpy(tableBytes, table, &check); // the buffers and the table warm
    const double pass = std::max(RunMemcpy(tableBytes, table, &check).seconds, 1e-3);
    return std::max<LONGLONG>(16, LONGLONG(std::ceil(kLeastSeconds / pass))) * tableBytes;
}

} // namespace

int main(int argc, char** argv)
{
    const int tableSeconds = TableSeconds();
    const LONGLONG tableBytes = LONGLONG(tableSeconds) * kRate * kBlockAlign;
    const LONGLONG megabytes = argc > 1 ? std::atoll(argv[1]) : 0;
    if (argc > 1 && megabytes <= 0) {
        std::fprintf(stderr, "usage: graph_throughput [megabytes]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dshow::RegisterStockClasses();
    const std::vector<std::int16_t> table = ToneTable(tableSeconds);
    const LONGLONG wanted =
        megabytes > 0 ? megabytes * 1024 * 1024 / kBlockAlign * kBlockAlign : DefaultBytes(table, tableBytes);
    std::printf("%lld MB from a table of %lld MB\n", static_cast<long long>(wanted >> 20),
                static_cast<long long>(tableBytes >> 20));
    const int result = JudgeMedian(PairedRunCount(kRounds), {{"memcpy (wall)", 1.1}}, [&] {
        LONGLONG bytes = 0;
        std::uint64_t check = 0;
        const Timing graph = RunGraph(wanted, tableSeconds, &bytes);
        if (graph.seconds < 0) {
            std::fprintf(stderr, "the graph did not run to completion (its sink saw %lld of %lld bytes)\n",
                         static_cast<long long>(bytes), static_cast<long long>(wanted));
            return PairedRun{};
        }
        const Timing copy = RunMemcpy(bytes, table, &check);
        const double megabytes = static_cast<double>(bytes) / 1048576.0;
        std::printf("graph %.3f s (%.0f MB/s, %ld page faults), memcpy %.3f s (%.0f MB/s, %ld page faults, check %llu)\n",
                    graph.seconds, megabytes / graph.seconds, graph.faults, copy.seconds, megabytes / copy.seconds,
                    copy.faults, static_cast<unsigned long long>(check));
        return PairedRun{true, {graph.seconds / copy.seconds}};
    });
    CoUninitialize();
    return result;
}
