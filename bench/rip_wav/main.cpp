// rip_wav: the CD audio source against cd-paranoia on a cached 10-minute
// image (build/bench-cache/rip_wav, made once by the disc fixture script):
// every track read to a WAV file through the source's pin, then
// "cd-paranoia -d long.cue -B" in the same folder; the samples must match.
#include "bench/support/RipImage.h"
#include "platform/com/Apartment.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/PinList.h"
#include "platform/filters/DiscSourceInterfaces.h"
#include "platform/win/WideText.h"
#include "support/FilterModule.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr LONG kChunk = 64 * 1024;

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the pin's whole WAVE file into the file at the path.
bool RipPin(IPin* pin, const std::string& path)
{
    ComPtr<IAsyncReader> reader;
    if (FAILED(pin->QueryInterface(IID_IAsyncReader, reader.PutVoid())))
        return false;
    LONGLONG total = 0, available = 0;
    reader->Length(&total, &available);
    std::vector<BYTE> buffer(kChunk);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = true;
    for (LONGLONG at = 0; ok && at < total; at += kChunk) {
        LONG n = LONG(std::min<LONGLONG>(kChunk, total - at));
        ok = reader->SyncRead(at, n, buffer.data()) == S_OK && std::fwrite(buffer.data(), 1, std::size_t(n), out) == std::size_t(n);
    }
    return std::fclose(out) == 0 && ok;
}

// Every track through the source: the number of tracks, 0 on failure.
int RipAll(const std::string& cue, const std::string& folder)
{
    ComPtr<IBaseFilter> source;
    ComPtr<IFileSourceFilter> load;
    ComPtr<IDvdPlusInfo> info;
    ComPtr<IDvdPlusControls2> controls;
    if (FAILED(CreateModuleFilter("VxCDASource.ax", CLSID_VxCdAudioSource, source.Put())) ||
        FAILED(source.As(IID_IFileSourceFilter, load)) || FAILED(load->Load(ToWideText(cue).c_str(), nullptr)))
        return 0;
    source.As(IID_IDvdPlusInfo, info);
    source.As(IID_IDvdPlusControls2, controls);
    LONG tracks = 0;
    info->GetChapterCount(0, &tracks);
    for (LONG t = 0; t < tracks; ++t) {
        char name[32];
        std::snprintf(name, sizeof(name), "/ours%02ld.wav", long(t + 1));
        if (controls->SelectChapter(0, t) != S_OK || controls->Apply() != S_OK ||
            !RipPin(dshow::PinsOf(source.Get(), PINDIR_OUTPUT).at(0).Get(), folder + name))
            return 0;
    }
    return int(tracks);
}

} // namespace

int main()
{
    std::string folder = LongImageFolder(MELODARA_SOURCE_DIR);
    std::string cue = folder + "/long.cue";
    if (folder.empty()) {
        std::fprintf(stderr, "rip_wav: the image could not be made\n");
        return 1;
    }
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    int tracks = 0;
    bool ok = true;
    double ours = TimeOf([&] { return (tracks = RipAll(cue, folder)) > 0; }, &ok);
    std::string command = "cd '" + folder + "' && cd-paranoia -q -d long.cue -B >/dev/null 2>&1";
    double theirs = TimeOf([&] { return std::system(command.c_str()) == 0; }, &ok);
    for (int t = 1; ok && t <= tracks; ++t) {
        char ourName[32], theirName[32];
        std::snprintf(ourName, sizeof(ourName), "/ours%02d.wav", t);
        std::snprintf(theirName, sizeof(theirName), "/track%02d.cdda.wav", t);
        std::string a = ReadFile(folder + ourName), b = ReadFile(folder + theirName);
        ok = a.size() == b.size() && a.size() > 44 && a.compare(44, std::string::npos, b, 44, std::string::npos) == 0;
        if (!ok)
            std::fprintf(stderr, "rip_wav: track %d differs from cd-paranoia's\n", t);
    }
    std::printf("tracks %d\nours %.3f s\ncd-paranoia %.3f s\n", tracks, ours, theirs);
    CoUninitialize();
    if (!ok)
        return 1;
    std::printf("ratio %.3f\n", ours / theirs);
    return 0;
}
