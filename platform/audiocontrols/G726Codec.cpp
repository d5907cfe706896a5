/*
 * Hands the reading and writing of G.726 files to a module loaded at run time. Each call finds its
 * entry by name, runs it, and throws the code and text it gives back as a FileError.
 */
#include "platform/audiocontrols/G726Codec.h"

#include "platform/audiocontrols/G726FFmpeg.h"
#include "platform/com/LazyModule.h"

namespace audioeditor {

namespace {

// Reading and writing share this one object, made on the first call.
com::LazyModule& Module()
{
    static com::LazyModule module(g726::kG726Module);
    return module;
}

// The module's entry, or FileError when it cannot be loaded.
template <class Function>
Function EntryOf(const char* name)
{
    if (auto entry = Module().EntryAs<Function>(name))
        return entry;
    throw FileError(kErrorNoCodec, "no G.726 codec: " + Module().Error());
}

void ThrowWhenFailed(long code, const std::string& error)
{
    if (code)
        throw FileError(code, error);
}

} // namespace

std::string G726FormatName(int codeSize)
{
    // 8000 codes a second of codeSize bits each: 4 bits give 32 kbit/s.
    return "G.726 ADPCM, 8000 Hz, " + std::to_string(codeSize * 8) + " kbit/s, mono";
}

AudioContent ReadG726(const std::string& path, int codeSize, const Progress& progress, const SampleSink& sink)
{
    std::string error;
    // The error goes in by reference, so ThrowWhenFailed sees the text the entry has just filled
    // in.
    ThrowWhenFailed(EntryOf<g726::ReadFunction>("ReadG726")(path, codeSize, progress, sink, &error), error);
    return AudioContent{kG726Rate, 1, G726FormatName(codeSize), {}};
}

void WriteG726(const std::string& path, int codeSize, const SampleSource& source, const Progress& progress)
{
    std::string error;
    ThrowWhenFailed(EntryOf<g726::WriteFunction>("WriteG726")(path, codeSize, source, progress, &error), error);
}

} // namespace audioeditor
