// rip_mp3: the conversion engine against cd-paranoia and lame on the cached
// 10-minute image of rip_wav (build/bench-cache/rip_wav): every track to an
// MP3 file at 192 kbit/s CBR, one task a track; then "cd-paranoia -d
// long.cue -B" and "lame -b 192" on each of its WAV files, in the same run.
#include "bench/support/RipImage.h"
#include "medialib/DSLibDvdAudioEncoder.h"
#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Apartment.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>

namespace {

constexpr LONGLONG kSecond = 10000000;

struct Ending {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int result = 0;
    int errors = 0;
};

int OnEnd(int result, void* context)
{
    auto* ending = static_cast<Ending*>(context);
    std::lock_guard<std::mutex> lock(ending->mutex);
    ending->done = true;
    ending->result = result;
    ending->ended.notify_all();
    return result;
}

int OnError(DvdAudioError error, void* context)
{
    auto* ending = static_cast<Ending*>(context);
    std::fprintf(stderr, "rip_mp3: %s 0x%x %s\n", error.message, unsigned(error.hr), error.errorText);
    std::lock_guard<std::mutex> lock(ending->mutex);
    ++ending->errors;
    return -1;
}

// One task a track of a minute; true when all were written.
bool EncodeAll(const std::string& cue, const std::string& folder, int tracks)
{
    CDSLibDvdAudioEncoder engine;
    Ending ending;
    engine.SetEndCallback(&OnEnd, &ending);
    engine.SetErrorCallback(&OnError, &ending);
    for (int t = 0; t < tracks; ++t) {
        DvdAudioSegment segment;
        segment.SetSourcePath(cue.c_str());
        segment.sourceKind = kAudioCdSegmentSource;
        segment.title = 0;
        segment.AddChapter(t);
        segment.start = 0;
        segment.end = 60 * kSecond;
        DvdAudioTask task;
        char name[32];
        std::snprintf(name, sizeof(name), "/ours%02d.mp3", t + 1);
        task.SetOutputFile((folder + name).c_str());
        task.outputFormat = kOutputFormatMp3;
        task.SetAudioFormat(192, 2, 44100);
        task.AddSegment(segment);
        engine.AddTask(task);
    }
    if (engine.Start() != S_OK)
        return false;
    std::unique_lock<std::mutex> lock(ending.mutex);
    if (!ending.ended.wait_for(lock, std::chrono::minutes(10), [&] { return ending.done; }))
        return false;
    return ending.result == 0 && ending.errors == 0;
}

bool PeerEncodeAll(const std::string& folder, int tracks)
{
    std::string command = "cd '" + folder + "' && cd-paranoia -q -d long.cue -B >/dev/null 2>&1";
    for (int t = 1; t <= tracks; ++t) {
        char name[96];
        std::snprintf(name, sizeof(name), " && lame --quiet -b 192 track%02d.cdda.wav peer%02d.mp3", t, t);
        command += name;
    }
    return std::system(command.c_str()) == 0;
}

// The tracks the cue lists.
int CountTracks(const std::string& cue)
{
    std::ifstream in(cue);
    int tracks = 0;
    for (std::string line; std::getline(in, line);)
        tracks += line.find("TRACK") != std::string::npos ? 1 : 0;
    return tracks;
}

} // namespace

int main()
{
    std::string folder = LongImageFolder(MELODARA_SOURCE_DIR);
    std::string cue = folder + "/long.cue";
    if (folder.empty()) {
        std::fprintf(stderr, "rip_mp3: the image could not be made\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CDSLibFiltersManager::SetProgramFolder(com::ProgramFolder() + "../app/");
    dshow::RegisterStockClasses();
    dshow::SetConnectCandidates(dshow::StockConnectCandidates());
    const int tracks = CountTracks(cue);
    bool ok = true;
    double ours = TimeOf([&] { return EncodeAll(cue, folder, tracks); }, &ok);
    double theirs = TimeOf([&] { return PeerEncodeAll(folder, tracks); }, &ok);
    std::printf("tracks %d\nours %.3f s\ncd-paranoia and lame %.3f s\n", tracks, ours, theirs);
    CoUninitialize();
    if (!ok) {
        std::fprintf(stderr, "rip_mp3: a conversion failed\n");
        return 1;
    }
    std::printf("ratio %.3f\n", ours / theirs);
    return 0;
}
