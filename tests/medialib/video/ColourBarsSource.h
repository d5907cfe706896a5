// A video test source: eight colour bars moving right by 4 pixels a frame,
// RGB32 rows bottom up, 25 frames a second; and a "decoder" that the raw
// variant of the source needs before a renderer takes it.
#pragma once

#include "platform/dshow/SourceStream.h"
#include "platform/dshow/TransInPlaceFilter.h"

#include <cstdint>
#include <memory>

class CColourBarsSource : public CBaseFilter {
public:
    static constexpr int kWidth = 320;
    static constexpr int kHeight = 240;
    static constexpr REFERENCE_TIME kFrameTime = kUnitsPerSecond / 25;
    // The colour of bar i (0x00RRGGBB).
    static std::uint32_t BarColour(int i);

    // raw: the frames are offered under MEDIASUBTYPE_RawBars only.
    explicit CColourBarsSource(REFERENCE_TIME duration, bool raw = false);
    ~CColourBarsSource() override;
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override;

private:
    class Stream;
    std::unique_ptr<Stream> m_stream;
};

// {5E1C7C10-7A42-4C35-9E0B-0F6A3C2D1021}
constexpr GUID MEDIASUBTYPE_RawBars = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x21}};
// {5E1C7C10-7A42-4C35-9E0B-0F6A3C2D1022}
constexpr CLSID CLSID_RawBarsDecoder = {0x5e1c7c10, 0x7a42, 0x4c35, {0x9e, 0x0b, 0x0f, 0x6a, 0x3c, 0x2d, 0x10, 0x22}};

// Relabels raw bars as RGB32; registered with the class registry and put
// first among the candidates of intelligent connection by Install.
class CRawBarsDecoder : public CTransInPlaceFilter {
public:
    CRawBarsDecoder() : CTransInPlaceFilter(CLSID_RawBarsDecoder) {}
    HRESULT CheckInputType(const CMediaType* mt) override;
    HRESULT OutputTypeFor(const CMediaType& input, CMediaType* output) override;
    HRESULT Transform(IMediaSample*) override { return S_OK; }
    static void Install();
};
