// The Ogg Vorbis encoder ("VxOggVorbisEncoder.ax") on libvorbisenc: Vorbis
// packets out, the three headers first (the tags in the comment header),
// each audio packet with its granule position. The constant rate is a
// managed bit rate; the variable rate is the quality of that nominal rate.
#include "platform/filters/AudioEncoderFilter.h"
#include "platform/filters/AudioFileWriter.h"
#include "platform/filters/ModuleServer.h"

#include <vorbis/vorbisenc.h>

#include <cctype>
#include <mutex>

namespace {

// Sets up the encoder's rate control for the format; false when libvorbis has no mode for it.
bool SetUpVorbis(vorbis_info* info, const EncoderFormat& format)
{
    long rate = format.bitRate;
    long low = format.vbr ? -1 : rate, high = format.vbr ? -1 : rate;
    if (vorbis_encode_setup_managed(info, int(format.channels), format.sampleRate, high, rate, low) != 0)
        return false;
    if (format.vbr && vorbis_encode_ctl(info, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0)
        return false;
    return vorbis_encode_setup_init(info) == 0;
}

// The Vorbis comment name of a tag name: upper case, "year" as DATE.
std::string CommentName(const std::string& name)
{
    std::string upper = name == "year" ? "DATE" : name;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

class VorbisSession : public AudioCodecSession {
public:
    ~VorbisSession() override
    {
        if (m_started) {
            vorbis_block_clear(&m_block);
            vorbis_dsp_clear(&m_dsp);
        }
        vorbis_comment_clear(&m_comment);
        vorbis_info_clear(&m_info);
    }

    HRESULT Open(const EncoderFormat& format, const MediaTags& tags)
    {
        vorbis_info_init(&m_info);
        vorbis_comment_init(&m_comment);
        if (!SetUpVorbis(&m_info, format))
            return E_INVALIDARG;
        for (const auto& [name, value] : tags.All())
            vorbis_comment_add_tag(&m_comment, CommentName(name).c_str(), value.c_str());
        m_channels = int(format.channels);
        vorbis_analysis_init(&m_dsp, &m_info);
        vorbis_block_init(&m_dsp, &m_block);
        m_started = true;
        ogg_packet id, comment, setup;
        vorbis_analysis_headerout(&m_dsp, &m_comment, &id, &comment, &setup);
        for (ogg_packet* p : {&id, &comment, &setup})
            m_headers.push_back({std::vector<BYTE>(p->packet, p->packet + p->bytes), -1});
        return S_OK;
    }

    HRESULT Encode(const short* pcm, int frames, std::vector<EncodedPacket>* out) override
    {
        TakeHeaders(out);
        if (frames <= 0)
            return S_OK;
        float** buffer = vorbis_analysis_buffer(&m_dsp, frames);
        for (int i = 0; i < frames; ++i)
            for (int c = 0; c < m_channels; ++c)
                buffer[c][i] = float(pcm[i * m_channels + c]) / 32768.0f;
        vorbis_analysis_wrote(&m_dsp, frames);
        return Collect(out);
    }

    HRESULT Drain(std::vector<EncodedPacket>* out) override
    {
        TakeHeaders(out);
        vorbis_analysis_wrote(&m_dsp, 0);
        return Collect(out);
    }

private:
    // The three headers go out before the first audio packet.
    void TakeHeaders(std::vector<EncodedPacket>* out)
    {
        for (auto& header : m_headers)
            out->push_back(std::move(header));
        m_headers.clear();
    }

    HRESULT Collect(std::vector<EncodedPacket>* out)
    {
        while (vorbis_analysis_blockout(&m_dsp, &m_block) == 1) {
            if (vorbis_analysis(&m_block, nullptr) != 0 || vorbis_bitrate_addblock(&m_block) != 0)
                return E_FAIL;
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&m_dsp, &packet) == 1)
                out->push_back({std::vector<BYTE>(packet.packet, packet.packet + packet.bytes), packet.granulepos});
        }
        return S_OK;
    }

    vorbis_info m_info{};
    vorbis_comment m_comment{};
    vorbis_dsp_state m_dsp{};
    vorbis_block m_block{};
    bool m_started = false;
    int m_channels = 2;
    std::vector<EncodedPacket> m_headers;
};

class CVxOggVorbisEncoder : public CAudioEncoderFilter, public IVxMediaTags {
public:
    CVxOggVorbisEncoder() : CAudioEncoderFilter(CLSID_VxOggVorbisEncoder) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IVxMediaTags)
            return GetInterface(static_cast<IVxMediaTags*>(this), out);
        return CAudioEncoderFilter::NonDelegatingQueryInterface(iid, out);
    }

    HRESULT SetTag(const char* name, const char* value) override
    {
        if (!name || !value)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        m_tags.Set(name, value);
        return S_OK;
    }

protected:
    HRESULT CheckFormat(EncoderFormat* format) override
    {
        if (format->channels < 1 || format->channels > 8 || format->sampleRate <= 0 || format->bitRate <= 0)
            return E_INVALIDARG;
        vorbis_info info;
        vorbis_info_init(&info);
        bool ok = SetUpVorbis(&info, *format);
        vorbis_info_clear(&info);
        return ok ? S_OK : E_INVALIDARG;
    }
    std::unique_ptr<AudioCodecSession> OpenSession(const EncoderFormat& format, HRESULT* hr) override
    {
        auto session = std::make_unique<VorbisSession>();
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        *hr = session->Open(format, m_tags);
        return SUCCEEDED(*hr) ? std::move(session) : nullptr;
    }
    CMediaType OutputType(const EncoderFormat& format) override
    {
        CMediaType mt = MakePcmMediaType(WORD(format.channels), DWORD(format.sampleRate), 0);
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
        wf->wFormatTag = kWaveFormatVorbis;
        wf->nBlockAlign = 1;
        wf->nAvgBytesPerSec = DWORD(format.bitRate / 8);
        mt.subtype = MEDIASUBTYPE_VorbisPackets;
        mt.bFixedSizeSamples = FALSE;
        mt.lSampleSize = 0;
        return mt;
    }

private:
    std::mutex m_tagsMutex;
    MediaTags m_tags;
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxOggVorbisEncoder)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxOggVorbisEncoder>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
