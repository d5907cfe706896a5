// Where the recorder's devices and samples come from: the sound server
// (PulseCaptureBackend), or what a test puts in its place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace audiocontrols {

struct CaptureInput {
    std::string name;
    std::string port; // the source's port, empty for a source without ports
    bool selectable = true;
    bool selected = false;
};

struct CaptureDevice {
    std::string name;
    std::string source; // the sound server's name of the source
    bool enabled = true;
    std::vector<CaptureInput> inputs;
};

class CaptureBackend {
public:
    // Interleaved samples, called on a thread of the backend.
    using SampleSink = std::function<void(const int16_t* samples, std::size_t count)>;
    // The capture stopped by itself.
    using FailureSink = std::function<void()>;

    virtual ~CaptureBackend() = default;
    // Empty without a sound server.
    virtual std::vector<CaptureDevice> Devices() = 0;
    // Makes the input the device's active one.
    virtual bool SelectInput(const CaptureDevice& device, const CaptureInput& input) = 0;
    // Starts the capture of the device; false when it cannot.
    virtual bool Open(const CaptureDevice& device, int rate, int channels, SampleSink samples, FailureSink failed) = 0;
    // Ends it; no sink is called after the return.
    virtual void Close() = 0;
};

std::unique_ptr<CaptureBackend> MakePulseCaptureBackend();

// What a new recorder captures through: the sound server unless a test
// installs a maker (null restores the sound server).
using CaptureBackendMaker = std::function<std::unique_ptr<CaptureBackend>()>;
void SetCaptureBackendMaker(CaptureBackendMaker maker);
std::unique_ptr<CaptureBackend> MakeCaptureBackend();

} // namespace audiocontrols
