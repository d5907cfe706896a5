/*
 * Chooses the source of a recorder's samples: an installed maker, else the sound server.
 */
#include "platform/audiocontrols/CaptureBackend.h"

#include <mutex>

namespace audiocontrols {

namespace {
std::mutex g_makerMutex;
CaptureBackendMaker g_maker;
} // namespace

void SetCaptureBackendMaker(CaptureBackendMaker maker)
{
    std::lock_guard<std::mutex> lock(g_makerMutex);
    g_maker = std::move(maker);
}

std::unique_ptr<CaptureBackend> MakeCaptureBackend()
{
    std::lock_guard<std::mutex> lock(g_makerMutex);
    // The maker runs under the lock, which is not recursive, so it must not call back into these
    // two functions.
    return g_maker ? g_maker() : MakePulseCaptureBackend();
}

} // namespace audiocontrols
