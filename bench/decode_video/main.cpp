// decode_video [seconds]: the universal file source's MPEG-2 chain (MPEG-2
// splitter and MPEG video decoder) decoding a cached 640x480 MPEG-2 file of
// 25 frames a second (60 seconds by default) to RGB32 as fast as it can, in
// a graph without a clock, against ffmpeg decoding the same file to RGB32,
// both as whole processes: this binary run again with "--ours FILE
// FRAMESFILE" builds the graph, opens the file, decodes it and writes the
// frames it counted into FRAMESFILE ("frame=N"), as ffmpeg's figure holds
// its own start, probing and set-up, and the middle frame's picture into
// FRAMESFILE.bgra (top row first). Each side must decode every frame of the
// file, and the graph's middle frame must be ffmpeg's picture of it.
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "medialib/DSLibGraph.h"
#include "medialib/DSLibUniFileSource.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/WideText.h"
#include "support/FrameCounter.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr long kFramesPerSecond = 25;
constexpr long kWidth = 640, kHeight = 480;
// The mean difference of a colour byte left to the two sides' YUV to RGB
// conversions (the same picture measures 0; the frame half a second on
// about 5, the rows upside down about 40).
constexpr double kPictureTolerance = 1.0;

std::string BuildFolder()
{
    return com::ProgramFolder() + "..";
}

// The cached input: ffmpeg's test picture, 640x480 MPEG-2 at 25 fps, made
// when missing; empty when it could not be made.
std::string Input(int seconds)
{
    std::string folder = BuildFolder() + "/bench-cache";
    std::string path = folder + "/decode_video" + (seconds == 60 ? "" : "-" + std::to_string(seconds)) + ".mpg";
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(folder);
        std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                              "testsrc=size=640x480:rate=25:duration=" +
                              std::to_string(seconds) + " -c:v mpeg2video -b:v 4M -f vob " + Quoted(path + ".part") +
                              " && mv " + Quoted(path + ".part") + " " + Quoted(path);
        if (std::system(command.c_str()) != 0)
            return std::string();
    }
    return path;
}

// The frames the graph decoded from the file into a counter, and the
// picture of the frame of that index (BGRA, top row first); -1 when a step
// failed or the graph did not run to its end.
long DecodeThroughGraph(const std::string& path, long keep, std::vector<BYTE>* picture)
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
    counter->KeepFrame(keep);
    ComPtr<IPin> input;
    counter->GetPin(0)->QueryInterface(IID_IPin, input.PutVoid());
    if (!video || FAILED(graph.GetGraphBuilder()->AddFilter(counter.Get(), u"Counter")) ||
        FAILED(graph.GetGraphBuilder()->Connect(video, input.Get())))
        return -1;
    ComPtr<IMediaFilter> filter;
    graph.GetGraphBuilder()->QueryInterface(IID_IMediaFilter, filter.PutVoid());
    filter->SetSyncSource(nullptr);
    graph.GetMediaControl()->Run();
    LONG code = 0;
    HRESULT hr = graph.GetMediaEvent()->WaitForCompletion(3600000, &code);
    graph.GetMediaControl()->Stop();
    long frames = counter->Frames();
    *picture = counter->Kept();
    const std::size_t row = std::size_t(counter->Width()) * 4;
    if (counter->BottomUp() && row > 0)
        for (std::size_t top = 0, bottom = picture->size() / row; top + 1 < bottom; ++top, --bottom)
            std::swap_ranges(picture->begin() + top * row, picture->begin() + (top + 1) * row,
                             picture->begin() + (bottom - 1) * row);
    graph.GetGraphBuilder()->RemoveFilter(counter.Get());
    return hr == S_OK && code == EC_COMPLETE ? frames : -1;
}

// The picture of the file's frame of that index as ffmpeg decodes it (BGRA, top row first).
std::vector<BYTE> PeerPicture(const std::string& path, long index)
{
    const std::string out = path + ".ffmpeg-" + std::to_string(index) + ".bgra";
    const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y -i " + Quoted(path) +
                                " -vf 'select=eq(n\\," + std::to_string(index) +
                                ")' -frames:v 1 -pix_fmt bgra -f rawvideo " + Quoted(out);
    std::vector<BYTE> picture;
    if (std::system(command.c_str()) == 0) {
        std::ifstream in(out, std::ios::binary);
        picture.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::filesystem::remove(out);
    return picture;
}

// Whether the graph's picture is ffmpeg's within the conversions' rounding.
bool SamePicture(const std::vector<BYTE>& ours, const std::vector<BYTE>& theirs)
{
    const std::size_t bytes = std::size_t(kWidth * kHeight * 4);
    if (ours.size() != bytes || theirs.size() != bytes) {
        std::fprintf(stderr, "decode_video: pictures of %zu and %zu bytes, not %zu\n", ours.size(), theirs.size(),
                     bytes);
        return false;
    }
    double difference = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        if (i % 4 != 3) // the alpha byte is no colour
            difference += std::abs(int(ours[i]) - int(theirs[i]));
    const double mean = difference / double(bytes / 4 * 3);
    if (mean > kPictureTolerance)
        std::fprintf(stderr, "decode_video: the middle frame differs from ffmpeg's by %.2f a byte\n", mean);
    return mean <= kPictureTolerance;
}

// The program's side: 0 when the graph decoded the file to its end.
int DecodeAsProcess(const std::string& path, long keep, const std::string& framesFile)
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CDSLibFiltersManager::SetProgramFolder(BuildFolder() + "/app");
    dshow::RegisterStockClasses();
    std::vector<BYTE> picture;
    long frames = DecodeThroughGraph(path, keep, &picture);
    CoUninitialize();
    std::ofstream(framesFile) << "frame=" << frames << "\n";
    std::ofstream(framesFile + ".bgra", std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
    return frames >= 0 ? 0 : 1;
}

std::vector<BYTE> PictureIn(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The last "frame=N" line of the file (ffmpeg's -progress writes one at
// every report, the program's side one); -1 when there is none.
long FramesIn(const std::string& file)
{
    std::ifstream in(file);
    long frames = -1;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("frame=", 0) == 0)
            frames = std::atol(line.c_str() + 6);
    return frames;
}

bool DecodedAll(const std::string& side, const std::string& file, long expected)
{
    long frames = FramesIn(file);
    if (frames != expected)
        std::fprintf(stderr, "decode_video: %s decoded %ld frames, the file has %ld\n", side.c_str(), frames,
                     expected);
    return frames == expected;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--ours")
        return DecodeAsProcess(argv[2], std::atol(argv[3]), argv[4]);
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::string path = Input(seconds);
    if (path.empty()) {
        std::fprintf(stderr, "decode_video: cannot make the input file (ffmpeg)\n");
        return 1;
    }
    const std::string ourFrames = path + ".ours-frames", peerFrames = path + ".ffmpeg-progress";
    const long expected = seconds * kFramesPerSecond;
    std::printf("%d s of 640x480 MPEG-2, %ld frames\n", seconds, expected);
    const long middle = expected / 2;
    const std::vector<BYTE> peerPicture = PeerPicture(path, middle);
    return JudgeMedian(PairedRunCount(5), {{"ffmpeg", 1.0}}, [&] {
        std::filesystem::remove(ourFrames);
        std::filesystem::remove(peerFrames);
        const ProcessCost ours = CostOf(SelfCommand("--ours", path, std::to_string(middle), ourFrames));
        const ProcessCost theirs = CostOf("ffmpeg -hide_banner -loglevel error -nostdin -progress " +
                                          Quoted(peerFrames) + " -i " + Quoted(path) + " -pix_fmt rgb32 -f null -");
        const bool ok = ours.ok && theirs.ok && DecodedAll("the graph", ourFrames, expected) &&
                        DecodedAll("ffmpeg", peerFrames, expected) &&
                        SamePicture(PictureIn(ourFrames + ".bgra"), peerPicture);
        const double ratio = PrintPair("universal file source", ours, "ffmpeg", theirs);
        for (const std::string& file : {ourFrames, ourFrames + ".bgra", peerFrames})
            std::filesystem::remove(file);
        return PairedRun{ok, {ratio}};
    });
}
