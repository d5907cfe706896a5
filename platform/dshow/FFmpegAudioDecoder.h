// The audio-decoder class on libavcodec: one input of compressed audio
// (a WAVEFORMATEX type) and one output of 16-bit PCM. One class, registered
// under several class ids, each with its name and accepted input types
// (the MP3 decoder, the MPEG audio decoder, the ACM wrapper). A type that
// libavcodec cannot decode is refused at connection.
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"

#include <memory>
#include <mutex>

struct AudioDecoderVariant;

class CFFmpegAudioDecoder : public CBaseFilter {
public:
    CFFmpegAudioDecoder(const AudioDecoderVariant& variant, IUnknown* outer);
    ~CFFmpegAudioDecoder() override;
    DECLARE_IUNKNOWN
    static void RegisterClasses();

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

private:
    // Decodes the data (null: drains the decoder) and delivers the PCM.
    HRESULT DecodeAndDeliver(const BYTE* data, int size, REFERENCE_TIME start, REFERENCE_TIME end);

    class Codec;
    class InputPin;
    class OutputPin;
    const AudioDecoderVariant& m_variant;
    std::unique_ptr<InputPin> m_input;
    std::unique_ptr<OutputPin> m_output;
    std::unique_ptr<Codec> m_codec;
    std::mutex m_streamMutex; // guards the codec between connection and streaming
};
