// The entries of the G.726 module (G726FFmpeg.h).
#include "platform/audiocontrols/G726FFmpeg.h"

#include <type_traits>

// C linkage keeps the names unmangled, so that they can be looked up as plain "ReadG726" and
// "WriteG726"; default visibility exports them even when the build hides symbols.
#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

using audioeditor::FileError;
using audioeditor::Progress;
using audioeditor::SampleSink;
using audioeditor::SampleSource;
namespace g726 = audioeditor::g726;

MODULE_EXPORT long ReadG726(const std::string& path, int codeSize, const Progress& progress, const SampleSink& sink,
                            std::string* error)
{
    // A look-up by name checks no types, so the build stops here when the entry and the type its
    // caller uses drift apart.
    static_assert(std::is_same_v<decltype(&::ReadG726), g726::ReadFunction>);
    try {
        g726::Read(path, codeSize, progress, sink);
        // Zero is the one result that ThrowWhenFailed lets pass.
        return 0;
    } catch (const FileError& e) {
        *error = e.what();
        return e.Code();
    }
}

MODULE_EXPORT long WriteG726(const std::string& path, int codeSize, const SampleSource& source,
                             const Progress& progress, std::string* error)
{
    // The same guard for the writing entry.
    static_assert(std::is_same_v<decltype(&::WriteG726), g726::WriteFunction>);
    try {
        g726::Write(path, codeSize, source, progress);
        return 0;
    } catch (const FileError& e) {
        *error = e.what();
        return e.Code();
    }
}
