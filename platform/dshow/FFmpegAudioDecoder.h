// The audio-decoder class on libavcodec: one input of compressed audio
// (a WAVEFORMATEX type) and one output of 16-bit PCM. One class, registered
// under several class ids, each with its name and accepted input types
// (the MP3 decoder, the MPEG audio decoder, the ACM wrapper). A type that
// libavcodec cannot decode is refused at connection. The ACM wrapper also
// takes PCM and converts it to the PCM type its output is connected with.
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"

#include <memory>
#include <mutex>

// One class id of the decoder: which input types it takes and with which
// libavcodec decoder. The stock variants are registered with the class
// registry; filter modules make their own.
struct AudioDecoderVariant {
    CLSID clsid;
    // Whether the variant takes the input type at all (before libavcodec is asked).
    bool (*accepts)(const AM_MEDIA_TYPE& mt, WORD tag);
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
    // The libavcodec decoder by name; null: the one of the wave format tag.
    const char* decoder = nullptr;
    // Whether no PCM goes past the end time of the input received so far
    // (the encoder padding of MP3). Off where packet times are only as
    // exact as a 90 kHz clock (a DVD's streams).
    bool trimToInputEnd = true;
    // Whether the output also takes any other 16-bit PCM type: the PCM is
    // brought to the rate and channels of the type the output is connected
    // with (the audio transformer of the ACM wrapper).
    bool convertsOutput = false;
};

class CFFmpegAudioDecoder : public CBaseFilter {
public:
    CFFmpegAudioDecoder(const AudioDecoderVariant& variant, IUnknown* outer);
    ~CFFmpegAudioDecoder() override;
    DECLARE_IUNKNOWN
    // The creation function of the stock variant of the class id; null for another id.
    static ClassCreateFunction CreatorOf(REFCLSID clsid);

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

protected:
    // Another variant for a filter that learns what it decodes after its
    // creation (the DMO wrapper); only while the input is not connected.
    void SetVariant(const AudioDecoderVariant& variant) { m_variant = &variant; }

private:
    // Decodes the data (null: drains the decoder) and delivers the PCM.
    HRESULT DecodeAndDeliver(const BYTE* data, int size, REFERENCE_TIME start, REFERENCE_TIME end);

    class Codec;
    class InputPin;
    class OutputPin;
    const AudioDecoderVariant* m_variant;
    std::unique_ptr<InputPin> m_input;
    std::unique_ptr<OutputPin> m_output;
    std::unique_ptr<Codec> m_codec;
    std::mutex m_streamMutex; // guards the codec between connection and streaming
};
