// radio_record [seconds]: a 192 kbit/s MP3 stream of a loopback icecast2
// (an hour by default, so that each side spends more than a second of
// CPU; 60 and 600 show the scaling, with a fraction of a second a side)
// recorded by the radio (its HTTP radio source filter saving the stream) and by
// streamripper at the same time, both as whole processes started alike:
// this binary run again with "--ours URL FOLDER SECONDS" records the mount
// into FOLDER for SECONDS, as streamripper does with "-l SECONDS". Each side
// must have recorded the same bytes of MP3 within 2 %.
#include "bench/support/PairedRuns.h"
#include "bench/support/ProcessCost.h"
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibHttpRadio2.h"
#include "platform/com/Module.h"
#include "support/RadioServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace {

// The program's side: the radio records the URL for the seconds; 0 when
// every call succeeded.
int RecordAsProcess(const std::string& url, const std::string& folder, int seconds)
{
    CDSLibFiltersManager::SetProgramFolder(com::ProgramFolder() + "../app");
    HRESULT hr = E_FAIL;
    auto radio = std::make_unique<CDSLibHttpRadio2>(&hr);
    if (SUCCEEDED(hr))
        hr = radio->SetUrl(url.c_str());
    if (SUCCEEDED(hr))
        hr = radio->SetPathForSaving(folder.c_str(), "%1 - %2");
    if (SUCCEEDED(hr))
        hr = radio->StartRecording(0);
    if (FAILED(hr)) {
        std::fprintf(stderr, "radio_record: the radio failed (0x%08X)\n", unsigned(hr));
        return 1;
    }
    std::this_thread::sleep_for(std::chrono::seconds(seconds)); // the length of the recording
    hr = radio->StopRecording();
    radio.reset();
    return SUCCEEDED(hr) ? 0 : 1;
}

// The bytes of the MP3 files under the folder.
std::uintmax_t Mp3Bytes(const std::string& folder)
{
    std::uintmax_t bytes = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        bytes += entry.is_regular_file() && entry.path().extension() == ".mp3" ? entry.file_size() : 0;
    return bytes;
}

bool WithinTwoPercent(std::uintmax_t a, std::uintmax_t b)
{
    return a > 0 && b > 0 && double(std::max(a, b) - std::min(a, b)) <= 0.02 * double(std::max(a, b));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--ours")
        return RecordAsProcess(argv[2], argv[3], std::atoi(argv[4]));
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3600;
    setenv("MELODARA_SOURCE_DIR", MELODARA_SOURCE_DIR, 0);
    if (!RadioServer::Available() || std::system("command -v streamripper >/dev/null") != 0) {
        std::fprintf(stderr, "radio_record: needs icecast2, ffmpeg, curl and streamripper\n");
        return 1;
    }
    RadioServer server;
    if (!server.Started()) {
        std::fprintf(stderr, "radio_record: icecast2 did not start\n");
        return 1;
    }
    const std::string mount = "/live.mp3", url = server.Url(mount);
    server.StartTone(mount, (seconds + 60) * PairedRunCount(seconds >= 600 ? 1 : 3), 1000, "192k");
    if (!WaitUntil([&] { return server.MountLive(mount); }, std::chrono::milliseconds(15000)) ||
        !server.SetTitle(mount, "Bench - Tone")) {
        std::fprintf(stderr, "radio_record: the mount did not go live\n");
        return 1;
    }
    const std::string length = std::to_string(seconds);
    // A minute is mostly the program's start and stop; from ten minutes on
    // the stream's own cost counts.
    const double goal = seconds >= 600 ? 0.6 : 1.0;
    return JudgeMedian(PairedRunCount(seconds >= 600 ? 1 : 3), {{"streamripper", goal}}, [&] {
        TempDir ours, theirs;
        const std::string ripper =
            "streamripper " + Quoted(url) + " -d " + Quoted(theirs.path()) + " -l " + length + " -a -A --quiet";
        const std::vector<ProcessCost> costs =
            CostsAtOnce({SelfCommand("--ours", url, ours.path(), length), ripper});
        const std::uintmax_t ourBytes = Mp3Bytes(ours.path()), theirBytes = Mp3Bytes(theirs.path());
        std::printf("%d s recorded: the radio %ju bytes, streamripper %ju bytes\n", seconds, ourBytes, theirBytes);
        const double ratio = PrintPair("radio", costs[0], "streamripper", costs[1]);
        if (std::min(costs[0].cpu, costs[1].cpu) < 1.0)
            std::printf("a side spent less than a second of CPU: the ratio is mostly noise\n");
        const bool ok = costs[0].ok && costs[1].ok && WithinTwoPercent(ourBytes, theirBytes);
        if (!ok)
            std::fprintf(stderr, "radio_record: a side failed or the two recorded more than 2 %% apart\n");
        return PairedRun{ok, {ratio}};
    });
}
