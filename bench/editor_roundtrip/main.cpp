// editor_roundtrip: a long MP3 opened in the editor control and saved as
// MP3 again, against ffmpeg decoding into lame at the same bit rate.
#include "bench/support/ConvertBench.h"
#include "bench/support/RipImage.h"
#include "platform/audiocontrols/AudioControls.h"
#include "platform/audiocontrols/AudioEditor2.h"

#include <cstdio>

int main()
{
    BenchApartment apartment;
    RegisterAudioControls();
    const std::string wav = LongWav();
    const std::string source = wav.substr(0, wav.size() - 4) + ".mp3";
    const bool made = !wav.empty() && (std::filesystem::exists(source) ||
                                       RunQuietly("lame --quiet -b 192 '" + wav + "' '" + source + "'"));
    if (!made) {
        std::fprintf(stderr, "editor_roundtrip: cannot make the source (sox, lame)\n");
        return 1;
    }
    const std::string out = wav.substr(0, wav.size() - 4) + "-edit";
    ComPtr<IAudioEditor2> editor;
    if (CoCreateInstance(CLSID_AudioEditor2, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioEditor2, editor.PutVoid()) != S_OK) {
        std::fprintf(stderr, "editor_roundtrip: no editor control\n");
        return 1;
    }
    bool ok = true;
    const double ours = TimeOf(
        [&] {
            return editor->Open(ToWideText(source).c_str(), 0) == S_OK &&
                   editor->Save(ToWideText(out + "-ours.mp3").c_str(), -1, 0) == S_OK;
        },
        &ok);
    const double peer = TimeOf(
        [&] {
            return RunQuietly("ffmpeg -v error -i '" + source + "' -f wav - | lame --quiet -b 192 - '" + out +
                              "-lame.mp3'");
        },
        &ok);
    RemoveOutputs(out);
    if (!ok) {
        std::fprintf(stderr, "editor_roundtrip: a run failed\n");
        return 1;
    }
    std::printf("600 s mp3 open and save: ours %.2f s, ffmpeg | lame %.2f s\n", ours, peer);
    std::printf("ratio %.3f\n", ours / peer);
    return 0;
}
