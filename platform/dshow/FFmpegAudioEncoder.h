// The filter of one of the system's audio compressors, made by its moniker
// in the audio-compressor category: one input of 16-bit PCM and one output
// of the encoded stream. The output offers the compressor's formats as
// media types: all of them while the input is not connected, then those of
// the input's rate and channel count. Encodes with libavcodec while
// streaming and drains the encoder at the end of the stream.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/DeviceEnumerator.h"
#include "platform/dshow/FFmpegAudioCompressors.h"

#include <memory>
#include <mutex>
#include <vector>

// {8D8C8971-90BD-4E65-8453-48E242DB4E12}
constexpr CLSID CLSID_FFmpegAudioEncoder = {0x8D8C8971, 0x90BD, 0x4E65, {0x84, 0x53, 0x48, 0xE2, 0x42, 0xDB, 0x4E, 0x12}};

class CFFmpegAudioEncoder : public CBaseFilter {
public:
    CFFmpegAudioEncoder(const AudioCompressor& compressor, IUnknown* outer);
    ~CFFmpegAudioEncoder() override;
    DECLARE_IUNKNOWN
    // A moniker for each compressor of this libavcodec: the device
    // enumerator's audio-compressor category.
    static std::vector<ComPtr<IMoniker>> ListCompressors();

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

private:
    struct Packet;
    // The formats the output offers now.
    std::vector<const CompressedFormat*> Offered() const;
    bool TakesInput(const CMediaType& mt) const;
    // A fresh encoder for the input's and the output's formats.
    HRESULT StartEncoder();
    // Encodes the PCM (null: the rest, then drains) and delivers the packets.
    HRESULT EncodeAndDeliver(const BYTE* data, std::size_t size, REFERENCE_TIME start);
    HRESULT DeliverPacket(const Packet& packet);

    class Codec;
    class InputPin;
    class OutputPin;
    const AudioCompressor* m_compressor;
    std::vector<CompressedFormat> m_formats;
    int m_bitRate = 0; // of the output's format
    std::unique_ptr<InputPin> m_input;
    std::unique_ptr<OutputPin> m_output;
    std::unique_ptr<Codec> m_codec;
    std::mutex m_streamMutex; // guards the codec between starting and streaming
};
