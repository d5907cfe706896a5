/*
 * Packs Vorbis packets into Ogg pages, always running one packet behind. Write submits the packet
 * held from the previous call and then stores the new one. Complete submits the final one with the
 * end-of-stream mark. m_packetNo counts the packets received, so the held packet has number
 * m_packetNo - 1.
 */
#include "platform/filters/OggFileWriter.h"

#include "platform/filters/AudioWriterInterfaces.h"

#include <random>

namespace {
constexpr ogg_int64_t kHeaderPackets = 3;
}

OggFileWriter::OggFileWriter()
{
    // The mask keeps the random serial number a non-negative int.
    ogg_stream_init(&m_stream, int(std::random_device{}() & 0x7FFFFFFF));
}

OggFileWriter::~OggFileWriter()
{
    ogg_stream_clear(&m_stream);
}

bool OggFileWriter::Accepts(const AM_MEDIA_TYPE& mt) const
{
    const WAVEFORMATEX* wf = WaveFormatOf(mt);
    return wf && mt.subtype == MEDIASUBTYPE_VorbisPackets && wf->wFormatTag == kWaveFormatVorbis;
}

HRESULT OggFileWriter::Begin(const AM_MEDIA_TYPE&, const MediaTags&)
{
    return S_OK;
}

HRESULT OggFileWriter::Write(const BYTE* data, std::size_t size, LONGLONG granule)
{
    // A header's page ends after the identification header and after the setup header.
    bool headerPageEnds = m_packetNo == 1 || m_packetNo == kHeaderPackets;
    // At a count of 1 the held packet is the identification header, at 3 the setup header;
    // submitting either with a flush closes its page, so audio starts on a fresh one.
    HRESULT hr = m_holding ? Submit(false, headerPageEnds) : S_OK;
    m_held.assign(data, data + size);
    m_heldGranule = m_packetNo < kHeaderPackets ? 0 : granule;
    m_holding = true;
    ++m_packetNo;
    // A failure belongs to the previous packet; the new one is held regardless.
    return hr;
}

HRESULT OggFileWriter::Submit(bool last, bool flush)
{
    ogg_packet packet{};
    packet.packet = m_held.data();
    packet.bytes = long(m_held.size());
    // Correct only while Write raises m_packetNo after calling Submit.
    packet.b_o_s = m_packetNo == 1 ? 1 : 0;
    packet.e_o_s = last ? 1 : 0;
    packet.granulepos = m_heldGranule;
    packet.packetno = m_packetNo - 1;
    m_holding = false;
    // libogg copies the packet's bytes, so Write can refill m_held right afterwards.
    if (ogg_stream_packetin(&m_stream, &packet) != 0)
        return E_FAIL;
    return WritePages(flush);
}

HRESULT OggFileWriter::WritePages(bool flush)
{
    ogg_page page;
    while (flush ? ogg_stream_flush(&m_stream, &page) : ogg_stream_pageout(&m_stream, &page)) {
        HRESULT hr = Put(page.header, std::size_t(page.header_len));
        if (SUCCEEDED(hr))
            hr = Put(page.body, std::size_t(page.body_len));
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT OggFileWriter::EndOfStream(bool continued)
{
    // Pages out what was submitted, but the held packet waits for Complete to mark it as last.
    HRESULT hr = continued ? S_OK : WritePages(true);
    return FAILED(hr) ? hr : AudioFileWriter::EndOfStream(continued);
}

HRESULT OggFileWriter::Complete()
{
    // Without a held packet there is nothing to mark, and only remaining data is flushed.
    return m_holding ? Submit(true, true) : WritePages(true);
}
