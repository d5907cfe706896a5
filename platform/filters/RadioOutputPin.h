// The radio source's one output pin: it offers the stream's type once the
// stream is known (tag 0x55 for MP3, PCM for Ogg Vorbis) and delivers what
// the stream thread hands it while the filter runs or is paused; samples
// carry their time from the start of the run. Each run begins by holding
// back a second of stream and then handing it on at once, so the audio
// renderer keeps that much in hand against a network that delivers in
// bursts.
#pragma once

#include "platform/dshow/BasePin.h"

#include <cstdint>
#include <mutex>
#include <vector>

class CRadioOutputPin : public CBaseOutputPin {
public:
    explicit CRadioOutputPin(CBaseFilter* filter);

    // The type offered from now on (stream thread).
    void SetStreamType(const CMediaType& mt);
    void ClearStreamType();
    // Hands one unit downstream when streaming; its duration in seconds.
    void DeliverUnit(const std::uint8_t* data, std::size_t length, double seconds);

    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT Active() override;
    HRESULT Inactive() override;

private:
    struct HeldUnit {
        std::size_t length;
        double seconds;
    };
    void Hold(const std::uint8_t* data, std::size_t length, double seconds);
    bool DeliverHeld();
    // Sends one unit in samples of the allocator's size; false once a sample
    // cannot be had (the run is over).
    bool Send(const std::uint8_t* data, std::size_t length, double seconds);

    std::mutex m_typeMutex;
    CMediaType m_offered;
    // Held while a unit goes downstream; Inactive waits for it.
    std::mutex m_deliverMutex;
    bool m_active = false;
    bool m_newSegment = false;
    REFERENCE_TIME m_time = 0;
    bool m_holding = false;
    std::vector<std::uint8_t> m_heldBytes;
    std::vector<HeldUnit> m_heldUnits;
    double m_heldSeconds = 0;
};

// MP3 type with the MPEGLAYER3WAVEFORMAT block.
CMediaType MakeMp3MediaType(int sampleRate, int channels, int bitrateKbps);
