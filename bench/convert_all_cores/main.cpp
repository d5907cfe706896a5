// convert_all_cores: a conversion per core at once, each thread with its
// own reader and writer, against as many lame processes at once.
#include "bench/support/ConvertBench.h"
#include "bench/support/RipImage.h"

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

bool ConvertOnEveryCore(const std::string& wav, const std::string& out, unsigned cores)
{
    std::atomic<unsigned> done{0};
    std::vector<std::thread> threads;
    for (unsigned i = 0; i < cores; ++i)
        threads.emplace_back([&, i] {
            BenchApartment apartment;
            if (ConvertThroughComponent(wav, out + "-ours" + std::to_string(i) + ".mp3", BenchFormat::Mp3))
                ++done;
        });
    for (std::thread& t : threads)
        t.join();
    return done == cores;
}

bool LameOnEveryCore(const std::string& wav, const std::string& out, unsigned cores)
{
    std::string command;
    for (unsigned i = 0; i < cores; ++i)
        command += "lame --quiet -b 192 '" + wav + "' '" + out + "-lame" + std::to_string(i) + ".mp3' & ";
    return std::system(("(" + command + "wait) >/dev/null 2>&1").c_str()) == 0;
}

} // namespace

int main()
{
    BenchApartment apartment;
    std::string wav = LongWav();
    if (wav.empty()) {
        std::fprintf(stderr, "convert_all_cores: cannot make the source (sox)\n");
        return 1;
    }
    unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    std::string out = wav.substr(0, wav.size() - 4);
    bool ok = true;
    double ours = TimeOf([&] { return ConvertOnEveryCore(wav, out, cores); }, &ok);
    double lame = TimeOf([&] { return LameOnEveryCore(wav, out, cores); }, &ok);
    RemoveOutputs(out);
    if (!ok) {
        std::fprintf(stderr, "convert_all_cores: a conversion failed\n");
        return 1;
    }
    std::printf("%u conversions at once: ours %.2f s, lame %.2f s\n", cores, ours, lame);
    std::printf("ratio %.3f\n", ours / lame);
    return 0;
}
