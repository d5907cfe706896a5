// visualisation [seconds]: sox-made music (chords over noise, 60 seconds by
// default; 600 and 3600 show the scaling) analysed and drawn at 360x270 by
// the equaliser frame by frame as the window's timer feeds it (1024
// samples a channel every 80 ms of audio), as a whole process: this binary
// run again with "--ours FILE LEVELS" reads the file as it plays, frame by
// frame, and writes each frame's bar levels to LEVELS. Every drawn frame
// must show bars, and the bars must follow the music's spectrum as the
// benchmark works it out itself (ReferenceSpectrum.h), untimed, once the
// side has ended: over the run, the bands' mean levels rank as the
// spectrum's do, and in most frames the highest bar stands near the
// spectrum's loudest band. No other tool does this job, so the figure is
// set against its physical limit, the music's own length: the ratio is the
// CPU time over the seconds of audio, the share of a core the equaliser
// takes while the music plays (1 would be a core kept busy).
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "bench/visualisation/ReferenceSpectrum.h"
#include "platform/audiocontrols/AudioVisualizationEx2.h"
#include "platform/com/Module.h"

#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr long kRate = 44100;
constexpr std::size_t kStep = kRate * 2 * 80 / 1000, kFrame = 2048; // in 16-bit samples, both channels
constexpr int kBands = 54;
// The share of a core: 0.015 to 0.019 measured on the shared build machine,
// with room for its load.
constexpr double kCpuGoal = 0.03;
// The bars against the spectrum: the rank correlation of the bands' mean
// levels, and the frames whose highest bar is within kNearBands of the
// spectrum's loudest band.
constexpr double kLeastRankCorrelation = 0.9;
constexpr double kLeastNearFrames = 0.8;
constexpr int kNearBands = 3;

// build/bench-cache/visualisation/music.wav (60 s), and music-N.wav for N
// other seconds (that minute repeated), made when missing; empty when sox failed.
std::string Music(int seconds)
{
    const std::string folder = com::ProgramFolder() + "../bench-cache/visualisation";
    const std::string minute = folder + "/music.wav";
    std::filesystem::create_directories(folder);
    std::string chord;
    for (const char* notes : {"C4 pluck E4 pluck G4", "F3 pluck A4 pluck C5", "G3 pluck B4 pluck D5"})
        chord += std::string(chord.empty() ? "" : " : ") + "synth 2 pluck " + notes +
                 " pinknoise remix 1,2,3,4v0.1 1,2,3,4v0.1 norm -3";
    std::string all;
    for (int i = 0; i < 10; ++i)
        all += (all.empty() ? "" : " : ") + chord;
    if (!std::filesystem::exists(minute) &&
        std::system(("sox -n -r 44100 -c 2 -b 16 " + Quoted(minute) + " " + all + " 2>/dev/null").c_str()) != 0)
        return std::string();
    if (seconds == 60)
        return minute;
    const std::string music = folder + "/music-" + std::to_string(seconds) + ".wav";
    const std::string repeat = "sox " + Quoted(minute) + " " + Quoted(music) + " repeat " +
                               std::to_string((seconds + 59) / 60 - 1) + " trim 0 " + std::to_string(seconds);
    if (!std::filesystem::exists(music) && std::system((repeat + " 2>/dev/null").c_str()) != 0)
        return std::string();
    return music;
}

// Where the WAVE file's samples start and how many bytes they take; 0 and
// 0 when it has no "data" chunk in its first kilobyte.
std::pair<std::streamoff, std::uintmax_t> DataChunk(std::ifstream& in)
{
    char head[1024] = {};
    in.read(head, sizeof head);
    in.clear();
    for (std::size_t at = 12; at + 8 <= sizeof head;) {
        std::uint32_t size;
        std::memcpy(&size, head + at + 4, 4);
        if (std::memcmp(head + at, "data", 4) == 0)
            return {std::streamoff(at + 8), size};
        at += 8 + size + (size & 1);
    }
    return {0, 0};
}

// Whether the image shows more than its background (its top-left pixel).
bool ShowsBars(const wxImage& image)
{
    const unsigned char* rgb = image.GetData();
    const std::size_t bytes = std::size_t(image.GetWidth()) * image.GetHeight() * 3;
    for (std::size_t i = 3; i < bytes; i += 3)
        if (std::memcmp(rgb + i, rgb, 3) != 0)
            return true;
    return false;
}

// The program's side: 0 when every frame of the file was drawn with bars;
// each frame's bar levels go to the levels file.
int DrawAll(const std::string& path, const std::string& levelsPath)
{
    std::ifstream in(path, std::ios::binary);
    std::ofstream levels(levelsPath, std::ios::binary);
    const auto [start, bytes] = DataChunk(in);
    auto* equaliser = new CAudioVisualizationEx2;
    equaliser->put_BandCount(kBands);
    equaliser->put_LogScale(1);
    std::vector<short> samples(kFrame);
    long frames = 0, blank = 0;
    for (std::uintmax_t at = 0; (at + kFrame) * 2 <= bytes; at += kStep, ++frames) {
        in.seekg(start + std::streamoff(at * 2));
        if (!in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(kFrame * 2)))
            break;
        SAFEARRAYBOUND bound{ULONG(kFrame), 0};
        SAFEARRAY* array = SafeArrayCreate(VT_I2, 1, &bound);
        std::memcpy(array->pvData, samples.data(), kFrame * sizeof(short));
        equaliser->SetFrame(&array);
        SafeArrayDestroy(array);
        blank += ShowsBars(equaliser->Render(360, 270)) ? 0 : 1;
        const std::vector<float>& shown = equaliser->Bars().Levels();
        levels.write(reinterpret_cast<const char*>(shown.data()), std::streamsize(shown.size() * sizeof(float)));
    }
    equaliser->Release();
    const long expected = bytes >= kFrame * 2 ? long((bytes / 2 - kFrame) / kStep + 1) : 0;
    if (frames != expected || blank > 0 || expected == 0)
        std::fprintf(stderr, "visualisation: %ld of %ld frames drawn, %ld of them without bars\n", frames, expected,
                     blank);
    return frames == expected && blank == 0 && expected > 0 ? 0 : 1;
}

// Whether the bars of the levels file follow the music's spectrum; says
// how well either way.
bool FollowsTheSpectrum(const std::string& music, const std::string& levelsPath)
{
    std::ifstream in(music, std::ios::binary), levels(levelsPath, std::ios::binary);
    const auto [start, bytes] = DataChunk(in);
    std::vector<short> samples(kFrame);
    std::vector<float> shown(kBands);
    std::vector<double> shownMean(kBands), spectrumMean(kBands);
    long frames = 0, near = 0;
    for (std::uintmax_t at = 0; (at + kFrame) * 2 <= bytes; at += kStep) {
        in.seekg(start + std::streamoff(at * 2));
        if (!in.read(reinterpret_cast<char*>(samples.data()), std::streamsize(kFrame * 2)) ||
            !levels.read(reinterpret_cast<char*>(shown.data()), std::streamsize(kBands * sizeof(float))))
            break;
        const std::vector<double> spectrum = reference::BandsDb(samples.data(), int(kFrame / 2), kRate, kBands);
        for (int b = 0; b < kBands; ++b) {
            shownMean[b] += shown[b];
            spectrumMean[b] += spectrum[b];
        }
        const long highest = std::max_element(shown.begin(), shown.end()) - shown.begin();
        const long loudest = std::max_element(spectrum.begin(), spectrum.end()) - spectrum.begin();
        near += std::abs(highest - loudest) <= kNearBands ? 1 : 0;
        ++frames;
    }
    const double correlation = reference::RankCorrelation(shownMean, spectrumMean);
    const double nearShare = frames ? double(near) / frames : 0;
    std::printf("bars against the spectrum: rank correlation %.3f (least %.2f), highest bar near the loudest band "
                "in %.3f of %ld frames (least %.2f)\n",
                correlation, kLeastRankCorrelation, nearShare, frames, kLeastNearFrames);
    return frames > 0 && correlation >= kLeastRankCorrelation && nearShare >= kLeastNearFrames;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::string(argv[1]) == "--ours") {
        wxInitializer toolkit(argc, argv);
        return DrawAll(argv[2], argv[3]);
    }
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const std::string music = Music(seconds);
    if (music.empty()) {
        std::fprintf(stderr, "visualisation: cannot make the music (sox)\n");
        return 1;
    }
    std::printf("%d s of music, a frame every 80 ms at 360x270\n", seconds);
    // No peer: the share of a core the equaliser takes while the music plays.
    const std::string levels = music + ".levels";
    const int verdict = JudgeMedian(PairedRunCount(3), {{"the music's length", kCpuGoal}}, [&] {
        const ProcessCost ours = CostOf(SelfCommand("--ours", music, levels));
        PrintCost("equaliser", ours);
        std::printf("CPU over the music's length %.4f, wall %.4f\n", ours.cpu / seconds, ours.wall / seconds);
        const bool follows = ours.ok && FollowsTheSpectrum(music, levels);
        return PairedRun{follows, {ours.cpu / seconds}};
    });
    std::filesystem::remove(levels);
    return verdict;
}
