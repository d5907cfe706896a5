#pragma once

#include "platform/filters/AudioFileWriter.h"

#include <ogg/ogg.h>

// Ogg Vorbis: the encoder's packets in Ogg pages of one logical stream. The
// headers stand on pages of their own; the last packet is held back until
// the next arrives, so that Finish can mark it as the end of the stream.
class OggFileWriter : public AudioFileWriter {
public:
    OggFileWriter();
    ~OggFileWriter() override;
    bool Accepts(const AM_MEDIA_TYPE& mt) const override;
    HRESULT Write(const BYTE* data, std::size_t size, LONGLONG granule) override;
    HRESULT EndOfStream(bool continued) override;

protected:
    HRESULT Begin(const AM_MEDIA_TYPE& mt, const MediaTags& tags) override;
    HRESULT Complete() override;

private:
    // Hands the held packet to the stream; writes the pages that are full
    // (all of them when flush is set).
    HRESULT Submit(bool last, bool flush);
    HRESULT WritePages(bool flush);

    ogg_stream_state m_stream{};
    std::vector<BYTE> m_held;
    LONGLONG m_heldGranule = -1;
    bool m_holding = false;
    ogg_int64_t m_packetNo = 0;
};
