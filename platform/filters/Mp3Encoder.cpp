// The MP3 encoder on libmp3lame, the filter of two modules under two class
// ids ("VX MP3 Encoder" and "VX MP3 ACM"): each module names its own.
#include "platform/filters/AudioEncoderFilter.h"
#include "platform/filters/LameEncoderConfig.h"
#include "platform/filters/ModuleServer.h"

#include <lame/lame.h>

#include <algorithm>
#include <array>
#include <cstdlib>

namespace module {
// The class id of this module's encoder.
extern const CLSID kMp3EncoderClsid;
} // namespace module

namespace {

// CheckFormat demands an exact match here; unlike a bit rate, a sample rate is not moved to a
// neighbour.
constexpr std::array<LONG, 9> kRates = {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000};
// Layer III bit rates in kbit/s for sample rates from 32000 up; the next table serves the lower
// ones. NearestBitRate starts from the first entry, so neither table may be empty.
constexpr std::array<LONG, 14> kMpeg1Rates = {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr std::array<LONG, 14> kMpeg2Rates = {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// The allowed bit rate (kbit/s) nearest to the wanted one.
LONG NearestBitRate(LONG sampleRate, LONG kbits)
{
    const auto& rates = sampleRate >= 32000 ? kMpeg1Rates : kMpeg2Rates;
    // Below 16000 Hz the table is cut off at 64, so 128 wanted at 11025 Hz gives 64.
    LONG limit = sampleRate < 16000 ? 64 : rates.back();
    LONG best = rates.front();
    // The strict comparison keeps the earlier, lower rate on a tie: at 44100 Hz, 120 lies 8 from
    // both 112 and 128 and gives 112, while 100 gives 96.
    for (LONG r : rates)
        if (r <= limit && std::abs(r - kbits) < std::abs(best - kbits))
            best = r;
    return best;
}

// Owns one LAME handle. Open must succeed before Encode is called, and Drain comes after the last
// Encode, since it flushes what LAME still holds.
class Mp3Session : public AudioCodecSession {
public:
    ~Mp3Session() override
    {
        if (m_lame)
            lame_close(m_lame);
    }

    // On failure the handle stays in m_lame and the destructor closes it, so no exit here needs
    // its own cleanup.
    HRESULT Open(const EncoderFormat& format)
    {
        m_lame = lame_init();
        if (!m_lame)
            return E_OUTOFMEMORY;
        m_channels = int(format.channels);
        lame_set_in_samplerate(m_lame, int(format.sampleRate));
        // Equal input and output rates keep LAME from choosing an output rate of its own and
        // resampling.
        lame_set_out_samplerate(m_lame, int(format.sampleRate));
        lame_set_num_channels(m_lame, m_channels);
        lame_set_mode(m_lame, m_channels == 1 ? MONO : JOINT_STEREO);
        // The file starts with an info frame, filled in at the end: its
        // length and, at a constant rate too, the encoder's delay and
        // padding, which decoders then leave out.
        lame_set_bWriteVbrTag(m_lame, 1);
        // The same bitRate field is the mean to aim for at a variable rate and the exact rate
        // otherwise; LAME takes both in kbit/s.
        if (format.vbr) {
            lame_set_VBR(m_lame, vbr_default);
            lame_set_VBR_mean_bitrate_kbps(m_lame, int(format.bitRate / 1000));
        } else {
            lame_set_brate(m_lame, int(format.bitRate / 1000));
        }
        // The settings take effect only with this call, so it has to follow all the setters.
        return lame_init_params(m_lame) < 0 ? E_FAIL : S_OK;
    }

    HRESULT Encode(const short* pcm, int frames, std::vector<EncodedPacket>* out) override
    {
        // LAME's worst case is 1.25 bytes a sample plus 7200: 1152 frames need 1440 + 7200 = 8640
        // bytes. A smaller buffer could make the encode call fail.
        std::vector<BYTE> buffer(std::size_t(frames) * 5 / 4 + 7200);
        // Mono passes the one channel as both left and right, because the interleaved call reads
        // two samples a frame and would run past a mono buffer. The const_cast only suits LAME's
        // signature.
        int made = m_channels == 1 ? lame_encode_buffer(m_lame, pcm, pcm, frames, buffer.data(), int(buffer.size()))
                                   : lame_encode_buffer_interleaved(m_lame, const_cast<short*>(pcm), frames,
                                                                    buffer.data(), int(buffer.size()));
        return Put(buffer, made, out);
    }

    HRESULT Drain(std::vector<EncodedPacket>* out) override
    {
        std::vector<BYTE> buffer(7200);
        // The flush comes before the info frame is fetched, because that frame describes the whole
        // stream, including these last frames.
        HRESULT hr = Put(buffer, lame_encode_flush(m_lame, buffer.data(), int(buffer.size())), out);
        if (FAILED(hr) || !lame_get_bWriteVbrTag(m_lame))
            return hr;
        std::vector<BYTE> info(7200);
        std::size_t made = lame_get_lametag_frame(m_lame, info.data(), info.size());
        // LAME returns 0 when it has no info frame and the needed size when the buffer is too
        // small; in both cases nothing was filled in, and the stream simply ends without the
        // replacement.
        if (made > 0 && made <= info.size()) {
            info.resize(made);
            // The marker stands where a granule position would, telling the file writer to
            // overwrite the first frame instead of appending.
            out->push_back({std::move(info), EncodedPacket::kReplacesFirstFrame});
        }
        return hr;
    }

private:
    static HRESULT Put(std::vector<BYTE>& buffer, int made, std::vector<EncodedPacket>* out)
    {
        // LAME reports errors as negative counts. Zero is normal: the input was buffered inside
        // the encoder and no packet is made yet.
        if (made < 0)
            return E_FAIL;
        buffer.resize(std::size_t(made));
        // The buffer is moved into the packet, so the caller must not use it afterwards; -1 stands
        // for no granule position.
        if (made > 0)
            out->push_back({std::move(buffer), -1});
        return S_OK;
    }

    lame_global_flags* m_lame = nullptr;
    int m_channels = 2;
};

class CMp3Encoder : public CAudioEncoderFilter, public ILameEncoderConfig {
public:
    CMp3Encoder() : CAudioEncoderFilter(module::kMp3EncoderClsid) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_ILameEncoderConfig)
            return GetInterface(static_cast<ILameEncoderConfig*>(this), out);
        return CAudioEncoderFilter::NonDelegatingQueryInterface(iid, out);
    }

    // The set format in lame_enc's record (bit rates in kbit/s).
    HRESULT GetConfig(LameConfig* config) override
    {
        if (!config)
            return E_POINTER;
        const EncoderFormat format = Format();
        *config = LameConfig{};
        config->Set(LameConfig::kConfigKind, LameConfig::kLameLayout);
        config->Set(LameConfig::kVersion, 1);
        config->Set(LameConfig::kStructSize, LameConfig::kSize);
        config->Set(LameConfig::kSampleRate, static_cast<uint32_t>(format.sampleRate));
        config->Set(LameConfig::kMode, format.channels == 1 ? LameConfig::kModeMono : LameConfig::kModeJointStereo);
        config->Set(LameConfig::kBitRate, static_cast<uint32_t>(format.bitRate / 1000));
        // The maximum repeats the set bit rate, and a variable rate is not reported as such.
        config->Set(LameConfig::kMaxBitRate, static_cast<uint32_t>(format.bitRate / 1000));
        return S_OK;
    }

    // The record's rate (0 keeps the set one), mode and bit rate; a bit
    // rate the encoder does not offer at that rate is refused.
    HRESULT SetConfig(LameConfig config) override
    {
        // Starting from the set format keeps whatever the record does not carry.
        EncoderFormat format = Format();
        if (const uint32_t rate = config.Get(LameConfig::kSampleRate))
            format.sampleRate = static_cast<LONG>(rate);
        // Any mode other than mono means two channels, the joint stereo that Open selects.
        format.channels = config.Get(LameConfig::kMode) == LameConfig::kModeMono ? 1 : 2;
        format.bitRate = static_cast<LONG>(config.Get(LameConfig::kBitRate)) * 1000;
        // A format set through this record is at a constant rate, even if a variable one was set
        // before.
        format.vbr = false;
        return ChangeFormat(format);
    }

protected:
    // Answers S_OK for a format usable as it stands, E_INVALIDARG for a sample rate or channel
    // count that cannot be used, and 1 when the bit rate was changed in place. 1 is a success
    // code, so SUCCEEDED alone does not reveal the change.
    HRESULT CheckFormat(EncoderFormat* format) override
    {
        if (std::find(kRates.begin(), kRates.end(), format->sampleRate) == kRates.end() || format->channels < 1 ||
            format->channels > 2)
            return E_INVALIDARG;
        LONG kbits = NearestBitRate(format->sampleRate, format->bitRate / 1000);
        // Comparing in bit/s also catches fractions lost in the division: 128500 is looked up as
        // 128, differs from 128000 and is corrected to it.
        if (kbits * 1000 == format->bitRate)
            return S_OK;
        format->bitRate = kbits * 1000;
        return 1;
    }
    std::unique_ptr<AudioCodecSession> OpenSession(const EncoderFormat& format, HRESULT* hr) override
    {
        auto session = std::make_unique<Mp3Session>();
        *hr = session->Open(format);
        // When Open fails the session is destroyed on return, closing its LAME handle, and the
        // caller gets null with the reason in *hr.
        return SUCCEEDED(*hr) ? std::move(session) : nullptr;
    }
    CMediaType OutputType(const EncoderFormat& format) override
    {
        // Takes a PCM type with 0 bits a sample as the frame and then overwrites what differs for
        // MP3, so these lines must follow the call.
        CMediaType mt = MakePcmMediaType(WORD(format.channels), DWORD(format.sampleRate), 0);
        auto* wf = reinterpret_cast<WAVEFORMATEX*>(mt.pbFormat);
        wf->wFormatTag = WAVE_FORMAT_MPEGLAYER3;
        wf->nBlockAlign = 1;
        // Bytes a second, from bits: 128000 / 8 = 16000.
        wf->nAvgBytesPerSec = DWORD(format.bitRate / 8);
        // Wave audio subtypes share one GUID pattern whose first field is the format tag, so
        // changing Data1 turns the PCM subtype into the MP3 one.
        mt.subtype.Data1 = WAVE_FORMAT_MPEGLAYER3;
        mt.bFixedSizeSamples = FALSE;
        mt.lSampleSize = 0;
        return mt;
    }
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != kMp3EncoderClsid)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The CModuleObject wrapper does the live counting; a bare CMp3Encoder would let the module
    // unload while in use.
    return CreateInstanceOf(new CModuleObject<CMp3Encoder>(), iid, out);
}

bool MayUnload()
{
    // No condition beyond the two counters DllCanUnloadNow checks first.
    return true;
}

} // namespace module
