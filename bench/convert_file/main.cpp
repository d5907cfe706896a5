// convert_file: one long file through the audio-file component against the
// encoders' own command-line tools, MP3 and Ogg Vorbis at 192 kbit/s.
#include "bench/support/ConvertBench.h"
#include "bench/support/RipImage.h"

#include <algorithm>
#include <cstdio>

int main()
{
    BenchApartment apartment;
    std::string wav = LongWav();
    if (wav.empty()) {
        std::fprintf(stderr, "convert_file: cannot make the source (sox)\n");
        return 1;
    }
    std::string out = wav.substr(0, wav.size() - 4);
    bool ok = true;
    double mp3 = TimeOf([&] { return ConvertThroughComponent(wav, out + "-ours.mp3", BenchFormat::Mp3); }, &ok);
    double lame =
        TimeOf([&] { return RunQuietly("lame --quiet -b 192 '" + wav + "' '" + out + "-lame.mp3'"); }, &ok);
    double ogg = TimeOf([&] { return ConvertThroughComponent(wav, out + "-ours.ogg", BenchFormat::Ogg); }, &ok);
    double oggenc =
        TimeOf([&] { return RunQuietly("oggenc -Q -b 192 -o '" + out + "-oggenc.ogg' '" + wav + "'"); }, &ok);
    RemoveOutputs(out);
    if (!ok) {
        std::fprintf(stderr, "convert_file: a conversion failed\n");
        return 1;
    }
    std::printf("mp3 192 kbit/s: ours %.2f s, lame %.2f s, ratio %.3f\n", mp3, lame, mp3 / lame);
    std::printf("ogg 192 kbit/s: ours %.2f s, oggenc %.2f s, ratio %.3f\n", ogg, oggenc, ogg / oggenc);
    std::printf("ratio %.3f\n", std::max(mp3 / lame, ogg / oggenc));
    return 0;
}
