// Base of the MP3 and Ogg Vorbis encoders: one input of 16-bit PCM in the
// format set through the settings interface, one output of encoded
// packets. Outside segment mode the end of the stream drains the codec; in
// segment mode the stream goes on at the next graph run (the next segment).
#pragma once

#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"
#include "platform/filters/AudioWriterInterfaces.h"

#include <memory>
#include <mutex>
#include <vector>

// One encoded packet: its bytes and the end of its audio in samples (-1: a
// header; kReplacesFirstFrame: an MP3 info frame for the stream's start).
struct EncodedPacket {
    static constexpr LONGLONG kReplacesFirstFrame = -2;
    std::vector<BYTE> data;
    LONGLONG granule = -1;
};

// What an encoder codec does; made at the first data of a stream.
class AudioCodecSession {
public:
    virtual ~AudioCodecSession() = default;
    // Packets for interleaved 16-bit PCM (frames of the set channel count).
    virtual HRESULT Encode(const short* pcm, int frames, std::vector<EncodedPacket>* out) = 0;
    // The last packets.
    virtual HRESULT Drain(std::vector<EncodedPacket>* out) = 0;
};

// The format an encoder was set to.
struct EncoderFormat {
    LONG sampleRate = 44100;
    LONG channels = 2;
    LONG bitRate = 128000; // bit/s
    bool vbr = false;
};

class CAudioEncoderFilter : public CBaseFilter, public IVxEncoderSettings, public IVxSegmentMode {
public:
    explicit CAudioEncoderFilter(REFCLSID clsid);
    ~CAudioEncoderFilter() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    int GetPinCount() override { return 2; }
    CBasePin* GetPin(int index) override;

    HRESULT GetFormat(LONG* sampleRate, LONG* channels, LONG* bitRate) override;
    HRESULT SetFormat(LONG* sampleRate, LONG* channels, LONG* bitsPerSample, LONG, LONG, LONG* bitRate, LONG,
                      LONG* vbrMode, LONG, LONG) override;
    HRESULT SetSegmentMode(BOOL on) override;
    HRESULT Stop() override;

protected:
    // The set format.
    EncoderFormat Format();
    // A new format as the codec takes it unchanged (E_INVALIDARG otherwise),
    // not while running; once the input is connected only the bit rate may
    // change (VFW_E_ALREADY_CONNECTED).
    HRESULT ChangeFormat(const EncoderFormat& wanted);
    // The codec's check of a format: S_OK as it is, 1 with the format adjusted, E_INVALIDARG refused.
    virtual HRESULT CheckFormat(EncoderFormat* format) = 0;
    virtual std::unique_ptr<AudioCodecSession> OpenSession(const EncoderFormat& format, HRESULT* hr) = 0;
    // The encoded type for the format.
    virtual CMediaType OutputType(const EncoderFormat& format) = 0;

private:
    class InputPin;
    class OutputPin;
    HRESULT Receive(IMediaSample* sample);
    HRESULT EndOfStream();
    HRESULT Deliver(const std::vector<EncodedPacket>& packets);

    std::unique_ptr<InputPin> m_input;
    std::unique_ptr<OutputPin> m_output;
    std::mutex m_formatMutex;
    EncoderFormat m_format;
    bool m_segmentMode = false;
    std::mutex m_streamMutex; // guards the session on the streaming thread
    std::unique_ptr<AudioCodecSession> m_session;
    LONGLONG m_lastGranule = 0; // of the stream's packets delivered so far
};
