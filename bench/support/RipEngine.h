// The ripping form's path for the ripping benchmarks: every track of the
// cached image through the conversion engine, one task a track, as the
// form hands them over.
#pragma once

#include "medialib/DSLibDvdAudioEncoder.h"
#include "medialib/DSLibFiltersManager.h"
#include "platform/com/Apartment.h"
#include "platform/com/Module.h"
#include "platform/dshow/StockClasses.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <string>

namespace ripbench {

constexpr LONGLONG kSecond = 10000000;

struct Ending {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    int result = 0;
    int errors = 0;
};

inline int OnEnd(int result, void* context)
{
    auto* ending = static_cast<Ending*>(context);
    std::lock_guard<std::mutex> lock(ending->mutex);
    ending->done = true;
    ending->result = result;
    ending->ended.notify_all();
    return result;
}

inline int OnError(DvdAudioError error, void* context)
{
    auto* ending = static_cast<Ending*>(context);
    std::fprintf(stderr, "%s 0x%x %s\n", error.message, unsigned(error.hr), error.errorText);
    std::lock_guard<std::mutex> lock(ending->mutex);
    ++ending->errors;
    return -1;
}

// The tracks the cue lists.
inline int CountTracks(const std::string& cue)
{
    std::ifstream in(cue);
    int tracks = 0;
    for (std::string line; std::getline(in, line);)
        tracks += line.find("TRACK") != std::string::npos ? 1 : 0;
    return tracks;
}

// The file the engine writes for a track (from 1): FOLDER/oursNN.EXTENSION.
inline std::string OurTrackFile(const std::string& folder, int track, const char* extension)
{
    char name[32];
    std::snprintf(name, sizeof(name), "/ours%02d.%s", track, extension);
    return folder + name;
}

// The program's set-up of the engine's filters, as at its start.
inline void SetUpFilters()
{
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    CDSLibFiltersManager::SetProgramFolder(com::ProgramFolder() + "../app/");
    dshow::RegisterStockClasses();
    dshow::SetConnectCandidates(dshow::StockConnectCandidates());
}

// Every track of a minute of the cue (16-bit stereo 44.1 kHz, bitRate in
// kbit/s where the format has one) into OurTrackFile; true when all were written.
inline bool RipAll(const std::string& cue, const GUID& format, const char* extension, LONG bitRate)
{
    std::string folder = cue.substr(0, cue.find_last_of('/'));
    CDSLibDvdAudioEncoder engine;
    Ending ending;
    engine.SetEndCallback(&OnEnd, &ending);
    engine.SetErrorCallback(&OnError, &ending);
    const int tracks = CountTracks(cue);
    for (int t = 0; t < tracks; ++t) {
        DvdAudioSegment segment;
        segment.SetSourcePath(cue.c_str());
        segment.sourceKind = kAudioCdSegmentSource;
        segment.title = 0;
        segment.AddChapter(t);
        segment.start = 0;
        segment.end = 60 * kSecond;
        DvdAudioTask task;
        task.SetOutputFile(OurTrackFile(folder, t + 1, extension).c_str());
        task.outputFormat = format;
        task.SetAudioFormat(bitRate, 2, 44100);
        task.AddSegment(segment);
        engine.AddTask(task);
    }
    if (tracks == 0 || engine.Start() != S_OK)
        return false;
    std::unique_lock<std::mutex> lock(ending.mutex);
    if (!ending.ended.wait_for(lock, std::chrono::minutes(30), [&] { return ending.done; }))
        return false;
    return ending.result == 0 && ending.errors == 0;
}

// The "--ours" side of a ripping benchmark as its whole process: the exit code.
inline int RipAsProcess(const std::string& cue, const GUID& format, const char* extension, LONG bitRate)
{
    SetUpFilters();
    bool ok = RipAll(cue, format, extension, bitRate);
    CoUninitialize();
    return ok ? 0 : 1;
}

} // namespace ripbench
