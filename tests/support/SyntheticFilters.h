// Synthetic filters for graph tests and benchmarks: a tone source of 16-bit
// PCM, a pass-through transform, a subtype converter and a counting sink.
#pragma once

#include "platform/dshow/BaseRenderer.h"
#include "platform/dshow/SourceStream.h"
#include "platform/dshow/TransInPlaceFilter.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace synthetic {

// {5E1C7C10-7A42-4C35-9E0B-0F6A3C2D1001} and following.
constexpr CLSID CLSID_ToneSource = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x01}};
constexpr CLSID CLSID_PassThrough = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x02}};
constexpr CLSID CLSID_RawToPcm = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x03}};
constexpr CLSID CLSID_CountingSink = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x04}};
// A PCM-like subtype no sink takes; RawToPcm relabels it as PCM.
constexpr GUID MEDIASUBTYPE_RawTone = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x10}};

struct ToneSettings {
    DWORD samplesPerSec = 44100;
    WORD channels = 2;
    REFERENCE_TIME duration = kUnitsPerSecond;
    LONG bufferBytes = 4410 * 4; // 100 ms
    LONG bufferCount = 4;
    bool raw = false;             // offer MEDIASUBTYPE_RawTone instead of PCM
    int tableSeconds = 1;         // the tone copied from a table of that many seconds
};

class CToneSource : public CBaseFilter {
public:
    explicit CToneSource(const ToneSettings& settings = {});
    ~CToneSource() override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;
    // While closed, the stream waits before filling its next sample.
    void SetGateOpen(bool open);
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

private:
    class Stream;
    std::unique_ptr<Stream> m_stream;
};

class CPassThrough : public CTransInPlaceFilter {
public:
    explicit CPassThrough(REFCLSID clsid = CLSID_PassThrough) : CTransInPlaceFilter(clsid) {}
    HRESULT CheckInputType(const CMediaType*) override { return S_OK; }
    HRESULT Transform(IMediaSample* sample) override;
    // Makes every following Transform fail with this code (S_OK: none).
    void FailWith(HRESULT hr) { m_failure = hr; }
    LONGLONG Samples() const { return m_samples; }
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

private:
    std::atomic<HRESULT> m_failure{S_OK};
    std::atomic<LONGLONG> m_samples{0};
};

class CRawToPcm : public CPassThrough {
public:
    CRawToPcm() : CPassThrough(CLSID_RawToPcm) {}
    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT OutputTypeFor(const CMediaType& input, CMediaType* output) override;
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);
};

// Accepts audio PCM only; counts what it renders.
class CCountingSink : public CBaseRenderer {
public:
    CCountingSink() : CBaseRenderer(CLSID_CountingSink) {}
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT DoRenderSample(IMediaSample* sample) override;

    LONGLONG Bytes() const { return m_bytes; }
    LONGLONG Samples() const { return m_samples; }
    // Start time of the first sample and every start time out of order.
    std::vector<REFERENCE_TIME> Starts();
    // Keeps an XOR checksum of every 64-bit word rendered.
    std::uint64_t Checksum() const { return m_checksum; }
    void KeepChecksum(bool on) { m_keepChecksum = on; }
    static HRESULT Create(IUnknown* outer, REFIID iid, void** out);

private:
    std::atomic<LONGLONG> m_bytes{0};
    std::atomic<LONGLONG> m_samples{0};
    std::atomic<std::uint64_t> m_checksum{0};
    bool m_keepChecksum = false;
    std::mutex m_mutex;
    std::vector<REFERENCE_TIME> m_starts;
    REFERENCE_TIME m_lastEnd = -1; // the rendering thread's alone: no start is before 0
};

// Registers the four classes with the class registry.
void RegisterClasses();

} // namespace synthetic
