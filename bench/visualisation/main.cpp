// visualisation: 60 s of sox-made music (chords over noise) analysed and
// drawn at 360x270 by the equaliser, frame by frame as the window's timer
// feeds it (1024 samples a channel every 80 ms of audio), against ffmpeg's
// showfreqs filter on the same file. Prints "ratio <ours/showfreqs>" last.
#include "platform/audiocontrols/AudioVisualizationEx2.h"

#include <wx/image.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

double secondsOf(const std::function<void()>& work)
{
    auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<short> readWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<short> samples(bytes.size() > 44 ? (bytes.size() - 44) / 2 : 0);
    if (!samples.empty())
        std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

} // namespace

int main(int argc, char** argv)
{
    wxInitializer toolkit(argc, argv);
    const std::string dir = (std::filesystem::temp_directory_path() / "melodara-visualisation-bench").string();
    std::filesystem::create_directories(dir);
    const std::string wav = dir + "/music.wav";
    std::string chord;
    for (const char* notes : {"C4 pluck E4 pluck G4", "F3 pluck A4 pluck C5", "G3 pluck B4 pluck D5"})
        chord += std::string(chord.empty() ? "" : " : ") + "synth 2 pluck " + notes +
                 " pinknoise remix 1,2,3,4v0.1 1,2,3,4v0.1 norm -3";
    std::string all;
    for (int i = 0; i < 10; ++i)
        all += (all.empty() ? "" : " : ") + chord;
    if (std::system(("sox -n -r 44100 -c 2 -b 16 '" + wav + "' " + all + " 2>/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "sox failed\n");
        return 1;
    }
    const std::vector<short> samples = readWav(wav);
    std::printf("audio %.1f s\n", samples.size() / 2 / 44100.0);

    auto* equaliser = new CAudioVisualizationEx2;
    equaliser->put_BandCount(54);
    equaliser->put_LogScale(1);
    const size_t step = 44100 * 2 * 80 / 1000, frame = 2048;
    int frames = 0;
    const double ours = secondsOf([&] {
        for (size_t at = 0; at + frame <= samples.size(); at += step, ++frames) {
            SAFEARRAYBOUND bound{static_cast<ULONG>(frame), 0};
            SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
            std::memcpy(array->pvData, samples.data() + at, frame * sizeof(short));
            equaliser->SetFrame(&array);
            SafeArrayDestroy(array);
            equaliser->Render(360, 270);
        }
    });
    equaliser->Release();
    std::printf("ours %d frames in %.3f s\n", frames, ours);

    const double theirs = secondsOf([&] {
        std::system(("ffmpeg -v error -i '" + wav + "' -lavfi showfreqs=s=360x270 -f null -").c_str());
    });
    std::printf("showfreqs %.3f s\n", theirs);
    std::filesystem::remove_all(dir);
    std::printf("ratio %.3f\n", theirs > 0 ? ours / theirs : 0.0);
    return 0;
}
