// The Ogg Vorbis encoder ("VxOggVorbisEncoder.ax") on libvorbisenc: Vorbis
// packets out, the three headers first (the tags in the comment header),
// each audio packet with its granule position. The constant rate is a
// managed bit rate; the variable rate is the quality of that nominal rate.
#include "platform/filters/AudioEncoderFilter.h"
#include "platform/filters/AudioFileWriter.h"
#include "platform/filters/ModuleServer.h"
#include "platform/filters/VorbisSession.h"

#include <cctype>
#include <mutex>

namespace {

// The rate control of the format: the constant rate is managed at that
// rate, the variable rate an average.
vorbis::Setup SetupOf(const EncoderFormat& format)
{
    const long rate = format.bitRate;
    return {int(format.channels), long(format.sampleRate), rate, format.vbr ? -1 : rate, format.vbr ? -1 : rate};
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
    HRESULT Open(const EncoderFormat& format, const MediaTags& tags)
    {
        std::vector<std::pair<std::string, std::string>> comments;
        for (const auto& [name, value] : tags.All())
            comments.emplace_back(CommentName(name), value);
        return m_session.Open(SetupOf(format), comments) ? S_OK : E_INVALIDARG;
    }

    HRESULT Encode(const short* pcm, int frames, std::vector<EncodedPacket>* out) override
    {
        TakeHeaders(out);
        return Hand(m_session.Encode(pcm, frames, &m_packets), out);
    }

    HRESULT Drain(std::vector<EncodedPacket>* out) override
    {
        TakeHeaders(out);
        return Hand(m_session.Drain(&m_packets), out);
    }

private:
    // The three headers go out before the first audio packet.
    void TakeHeaders(std::vector<EncodedPacket>* out)
    {
        for (vorbis::Packet& header : m_session.TakeHeaders())
            out->push_back({std::move(header.data), -1});
    }

    HRESULT Hand(bool ok, std::vector<EncodedPacket>* out)
    {
        for (vorbis::Packet& packet : m_packets)
            out->push_back({std::move(packet.data), packet.granule});
        m_packets.clear();
        return ok ? S_OK : E_FAIL;
    }

    vorbis::Session m_session;
    std::vector<vorbis::Packet> m_packets;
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
        return vorbis::CanEncode(SetupOf(*format)) ? S_OK : E_INVALIDARG;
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
