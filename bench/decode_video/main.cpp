// decode_video: the universal file source's MPEG-2 chain (MPEG-2 splitter
// and MPEG video decoder) decoding to RGB32 as fast as it can, against
// ffmpeg decoding the same file to RGB32.
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibUniFileSource.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/WideText.h"
#include "support/FrameCounter.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

std::string BuildFolder()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    return dir ? dir : com::ProgramFolder() + "..";
}

// The cached input: 60 s of ffmpeg's test picture, 640x480 MPEG-2 at 25 fps.
std::string Input()
{
    std::string folder = BuildFolder() + "/bench-cache";
    std::string path = folder + "/decode_video.mpg";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(folder);
        std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                              "testsrc=size=640x480:rate=25:duration=60 -c:v mpeg2video -b:v 4M -f vob '" +
                              path + ".part' && mv '" + path + ".part' '" + path + "'";
        if (std::system(command.c_str()) != 0)
            return std::string();
    }
    return path;
}

// Seconds to decode the file into the counter; -1 on failure.
double RunOurs(const std::string& path, long* frames)
{
    CDSLibGraph graph;
    if (FAILED(graph.GetConstructionResult()))
        return -1;
    auto source = std::make_unique<CDSLibUniFileSource>(nullptr, "Bench", &graph);
    if (FAILED(source->Open(ToWideText(path).c_str(), 0)))
        return -1;
    IDSLibCnManager* outputs = nullptr;
    source->GetConnectionManager(&outputs);
    IPin* video = outputs ? outputs->GetPin(0, 0) : nullptr;
    ComPtr<synthetic::CFrameCounter> counter(new synthetic::CFrameCounter(MEDIASUBTYPE_RGB32));
    ComPtr<IPin> input;
    counter->GetPin(0)->QueryInterface(IID_IPin, input.PutVoid());
    if (!video || FAILED(graph.GetGraphBuilder()->AddFilter(counter.Get(), u"Counter")) ||
        FAILED(graph.GetGraphBuilder()->Connect(video, input.Get())))
        return -1;
    ComPtr<IMediaFilter> filter;
    graph.GetGraphBuilder()->QueryInterface(IID_IMediaFilter, filter.PutVoid());
    filter->SetSyncSource(nullptr);
    auto begin = std::chrono::steady_clock::now();
    graph.GetMediaControl()->Run();
    LONG code = 0;
    HRESULT hr = graph.GetMediaEvent()->WaitForCompletion(600000, &code);
    double seconds = Seconds(std::chrono::steady_clock::now() - begin);
    graph.GetMediaControl()->Stop();
    *frames = counter->Frames();
    graph.GetGraphBuilder()->RemoveFilter(counter.Get());
    return hr == S_OK && code == EC_COMPLETE ? seconds : -1;
}

double RunFfmpeg(const std::string& path)
{
    std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -i '" + path + "' -pix_fmt rgb32 -f null -";
    auto begin = std::chrono::steady_clock::now();
    int status = std::system(command.c_str());
    double seconds = Seconds(std::chrono::steady_clock::now() - begin);
    return status == 0 ? seconds : -1;
}

} // namespace

int main()
{
    std::string path = Input();
    if (path.empty()) {
        std::fprintf(stderr, "cannot make the input file\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CDSLibFiltersManager::SetProgramFolder(BuildFolder() + "/app");
    dshow::RegisterStockClasses();
    long frames = 0;
    double ours = RunOurs(path, &frames);
    double ffmpeg = RunFfmpeg(path);
    CoUninitialize();
    if (ours < 0 || ffmpeg <= 0) {
        std::fprintf(stderr, "a decoder failed (ours %.3f s, ffmpeg %.3f s)\n", ours, ffmpeg);
        return 1;
    }
    std::printf("ours %.3f s for %ld frames, ffmpeg %.3f s\n", ours, frames, ffmpeg);
    std::printf("ratio %.3f\n", ours / ffmpeg);
    return 0;
}
