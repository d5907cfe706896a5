// radio_record [seconds]: records a 192 kbit/s MP3 stream of a loopback
// icecast2 (default 60 s) through the radio source filter and through
// streamripper at the same time, and prints the CPU time of each and
// `ratio <ours / streamripper's>` last.
//
// Both sides are measured the same way: the CPU time (user and system) of
// the whole process, all its threads, over the same recording of the same
// mount. streamripper's is its whole life, its own start included. Ours is
// this process's from the moment the radio object is made (the graph, the
// filter module and libcurl loaded, the connection, the recording, the
// tear-down) until it is gone: the program is running already when it
// starts a recording, so its own start-up is no cost of recording, and
// this process does nothing else meanwhile (the servers and their tools
// are other processes). streamripper is spawned first, so its spawn is not
// charged to us; both record until streamripper's seconds are over, which
// the byte counts printed show.
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibHttpRadio2.h"
#include "support/RadioServer.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double SelfCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return CpuSeconds(usage);
}

std::string ProgramFolder(const char* argv0)
{
    // build/bench/radio_record -> build/app
    return (std::filesystem::absolute(argv0).parent_path().parent_path() / "app").string();
}

// Spawned without a fork, so copying this process's mappings is not
// charged to the filter's CPU time.
pid_t StartStreamripper(const std::string& url, const std::string& folder, int seconds)
{
    std::string length = std::to_string(seconds);
    const char* args[] = {"streamripper", url.c_str(), "-d", folder.c_str(), "-l", length.c_str(),
                          "-a", "-A", "--quiet", nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawnp(&pid, "streamripper", &actions, nullptr, const_cast<char* const*>(args), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

} // namespace

int main(int argc, char** argv)
{
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    if (!RadioServer::Available() || std::system("command -v streamripper >/dev/null") != 0) {
        std::fprintf(stderr, "radio_record: needs icecast2, ffmpeg, curl and streamripper\n");
        return 2;
    }
    RadioServer server;
    if (!server.Started()) {
        std::fprintf(stderr, "radio_record: icecast2 did not start\n");
        return 1;
    }
    server.StartTone("/live.mp3", seconds + 30, 1000, "192k");
    if (!WaitUntil([&] { return server.MountLive("/live.mp3"); }, std::chrono::milliseconds(15000)))
        return 1;
    server.SetTitle("/live.mp3", "Bench - Tone");
    CDSLibFiltersManager::SetProgramFolder(ProgramFolder(argv[0]));
    TempDir ours, theirs;
    pid_t ripper = StartStreamripper(server.Url("/live.mp3"), theirs.path(), seconds);
    if (ripper < 0) {
        std::fprintf(stderr, "radio_record: streamripper did not start\n");
        return 1;
    }
    HRESULT hr = E_FAIL;
    double before = SelfCpu();
    auto radio = std::make_unique<CDSLibHttpRadio2>(&hr);
    if (FAILED(hr)) {
        std::fprintf(stderr, "radio_record: no radio filter (0x%08X)\n", unsigned(hr));
        kill(ripper, SIGTERM);
        return 1;
    }
    radio->SetUrl(server.Url("/live.mp3").c_str());
    radio->SetPathForSaving(ours.path().c_str(), "%1 - %2");
    radio->StartRecording(0);
    rusage ripperUsage{};
    int status = 0;
    wait4(ripper, &status, 0, &ripperUsage); // streamripper ends after its seconds
    radio->StopRecording();
    radio.reset();
    double oursCpu = SelfCpu() - before, theirsCpu = CpuSeconds(ripperUsage);
    std::uintmax_t oursBytes = 0, theirsBytes = 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(ours.path()))
        oursBytes += e.is_regular_file() ? e.file_size() : 0;
    for (auto& e : std::filesystem::recursive_directory_iterator(theirs.path()))
        theirsBytes += e.is_regular_file() ? e.file_size() : 0;
    std::printf("filter        %.3f s CPU, %ju bytes\n", oursCpu, oursBytes);
    std::printf("streamripper  %.3f s CPU, %ju bytes\n", theirsCpu, theirsBytes);
    std::printf("ratio %.3f\n", theirsCpu > 0 ? oursCpu / theirsCpu : 0.0);
    return 0;
}
