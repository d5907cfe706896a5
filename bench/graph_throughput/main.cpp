// graph_throughput [megabytes]: the graph runtime's streaming cost against
// a plain memcpy of the same data in the same chunks.
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/FilterGraph.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "support/SyntheticFilters.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

using namespace synthetic;

namespace {

constexpr LONG kChunk = 64 * 1024;
constexpr DWORD kRate = 44100;
constexpr LONG kBlockAlign = 4;

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Runs the free-running graph; the bytes the sink saw in *bytes.
double RunGraph(LONGLONG wanted, LONGLONG* bytes)
{
    ComPtr<IFilterGraph2> graph;
    if (FAILED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterGraph2, graph.PutVoid())))
        return -1;
    ToneSettings tone;
    tone.duration = wanted / kBlockAlign * kUnitsPerSecond / kRate;
    tone.bufferBytes = kChunk;
    tone.bufferCount = 4;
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

    auto begin = std::chrono::steady_clock::now();
    control->Run();
    LONG code = 0;
    HRESULT hr = events->WaitForCompletion(-1, &code);
    auto elapsed = std::chrono::steady_clock::now() - begin;
    control->Stop();
    *bytes = sink->Bytes();
    return SUCCEEDED(hr) && code == EC_COMPLETE ? Seconds(elapsed) : -1;
}

// Copies the same bytes from the same one-second tone table, chunk by chunk.
double RunMemcpy(LONGLONG bytes)
{
    std::vector<std::int16_t> table(kRate * 2);
    for (std::size_t i = 0; i < table.size(); ++i)
        table[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(i / 2) / kRate));
    std::vector<BYTE> buffers(4 * static_cast<std::size_t>(kChunk));
    const BYTE* from = reinterpret_cast<const BYTE*>(table.data());
    std::size_t tableBytes = table.size() * sizeof(std::int16_t);
    std::size_t at = 0, turn = 0;
    std::uint64_t sink = 0;
    auto begin = std::chrono::steady_clock::now();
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
    auto elapsed = std::chrono::steady_clock::now() - begin;
    std::printf("memcpy check %llu\n", static_cast<unsigned long long>(sink));
    return Seconds(elapsed);
}

} // namespace

int main(int argc, char** argv)
{
    LONGLONG megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
    if (megabytes <= 0) {
        std::fprintf(stderr, "usage: graph_throughput [megabytes]\n");
        return 2;
    }
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    dshow::RegisterStockClasses();
    LONGLONG bytes = 0;
    double graph = RunGraph(megabytes * 1024 * 1024, &bytes);
    if (graph < 0) {
        std::fprintf(stderr, "the graph did not run to completion\n");
        return 1;
    }
    double copy = RunMemcpy(bytes);
    std::printf("bytes %lld\n", static_cast<long long>(bytes));
    std::printf("graph %.3f s (%.0f MB/s)\n", graph, static_cast<double>(bytes) / 1048576.0 / graph);
    std::printf("memcpy %.3f s (%.0f MB/s)\n", copy, static_cast<double>(bytes) / 1048576.0 / copy);
    std::printf("ratio %.2f\n", graph / copy);
    CoUninitialize();
    return 0;
}
