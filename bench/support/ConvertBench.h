// What the conversion benchmarks share: the cached 600-second WAV made by
// sox, and one file converted through the audio-file component the way
// the converter form does it (a second of samples a block).
#pragma once

#include "platform/audiofile/AudioFile.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/com/Module.h"
#include "platform/com/SafeArray.h"
#include "platform/win/WideText.h"

#include <cstdlib>
#include <filesystem>
#include <string>

// build/bench-cache/convert/long.wav (44.1 kHz stereo, a chord, 600
// seconds; long-N.wav for N other seconds), made when missing; empty when
// it could not be made.
inline std::string LongWav(int seconds = 600)
{
    std::string folder = com::ProgramFolder() + "../bench-cache/convert";
    std::string wav = folder + (seconds == 600 ? "/long.wav" : "/long-" + std::to_string(seconds) + ".wav");
    std::filesystem::create_directories(folder);
    if (!std::filesystem::exists(wav) &&
        std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                     " sine 220 sine 440 sine 660 gain -8 tremolo 3 40 2>/dev/null").c_str()) != 0)
        return std::string();
    return wav;
}

// Runs a shell command with its output dropped; true when it succeeded.
inline bool RunQuietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Removes the outputs of a run (what starts with stem- beside the source).
inline void RemoveOutputs(const std::string& stem)
{
    std::filesystem::path folder = std::filesystem::path(stem).parent_path();
    std::string prefix = std::filesystem::path(stem).filename().string() + "-";
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(prefix, 0) == 0)
            std::filesystem::remove(entry.path());
}

enum class BenchFormat { Mp3, Ogg };

inline ComPtr<IAudioFile> MakeAudioFile()
{
    ComPtr<IAudioFile> file;
    if (CoCreateInstance(CLSID_AudioFile, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioFile, file.PutVoid()) == S_OK)
        file->put_ConvertFormat(VARIANT_TRUE);
    return file;
}

// Source to destination at 192 kbit/s; false when a call failed. The
// calling thread must be initialised for COM.
inline bool ConvertThroughComponent(const std::string& source, const std::string& destination, BenchFormat format)
{
    ComPtr<IAudioFile> writer = MakeAudioFile(), reader = MakeAudioFile();
    if (!writer || !reader)
        return false;
    HRESULT hr = format == BenchFormat::Mp3 ? writer->SetMp3Format(44100, 192, 2)
                                            : writer->SetOggFormat(44100, 2, 192, 0, 0, -1);
    LONG rate = 0, channels = 0;
    if (FAILED(hr) || FAILED(reader->OpenRead(ToWideText(source).c_str(), 0, 1)) ||
        FAILED(writer->Create(ToWideText(destination).c_str(), 0)) || FAILED(reader->get_SampleRate(&rate)) ||
        FAILED(reader->get_Channels(&channels)) || FAILED(reader->SetTransferFormat(rate, channels)) ||
        FAILED(writer->SetTransferFormat(rate, channels)))
        return false;
    for (;;) {
        SAFEARRAY* block = nullptr;
        if (FAILED(reader->ReadSamples(rate * channels, &block)))
            return false;
        bool end = block->rgsabound[0].cElements == 0;
        hr = end ? S_OK : writer->WriteSamples(&block);
        SafeArrayDestroy(block);
        if (end || FAILED(hr))
            break;
    }
    return SUCCEEDED(hr) && SUCCEEDED(writer->Close()) && SUCCEEDED(reader->Close());
}

// The program's COM set-up for the calling thread, for the length of its life.
class BenchApartment {
public:
    BenchApartment()
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        audiofile::RegisterAudioFile();
    }
    ~BenchApartment() { CoUninitialize(); }
    BenchApartment(const BenchApartment&) = delete;
    BenchApartment& operator=(const BenchApartment&) = delete;
};
