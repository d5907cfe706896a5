// The DVD source ("VXDvdPlusSource.ax"): loads a DVD-Video disc through
// libdvdread and serves the selected title (or one chapter of it) from its
// cells through libavformat's MPEG-PS demuxer: an MPEG-2 video output, then
// the audio outputs and the sub-picture outputs in the disc's order, each
// pin describing its stream. A selection takes effect at Apply, while no
// output is connected; it stays across removal from a graph.
#include "platform/dshow/DShowGuids.h"
#include "platform/dshow/FFmpegMediaTypes.h"
#include "platform/dshow/FFmpegStreams.h"
#include "platform/dshow/StreamSubtype.h"
#include "platform/filters/DiscSourceBase.h"
#include "platform/filters/DvdDisc.h"
#include "platform/filters/ModuleServer.h"
#include "platform/win/WinErrors.h"

#include <cstdio>

namespace {

// Builds the type from the disc's own description of the stream, not from what the demuxer found.
// Formats other than AC-3, PCM and DTS are all described as MPEG-2 audio.
CMediaType AudioType(const CDvdDisc::AudioStream& a)
{
    WAVEFORMATEX wf{};
    wf.nChannels = WORD(a.channels);
    wf.nSamplesPerSec = DWORD(a.sampleRate);
    GUID subtype;
    switch (a.format) {
    case kDiscAudioAc3: wf.wFormatTag = 0x2000; subtype = MEDIASUBTYPE_DOLBY_AC3; break;
    case kDiscAudioPcm:
        wf.wFormatTag = WAVE_FORMAT_PCM;
        wf.wBitsPerSample = WORD(a.bits);
        subtype = MEDIASUBTYPE_DVD_LPCM_AUDIO;
        break;
    case kDiscAudioDts: wf.wFormatTag = 0x2001; subtype = dshow::SubtypeFromTag(0x2001); break;
    default: wf.wFormatTag = 0x0050; subtype = MEDIASUBTYPE_MPEG2_AUDIO; break;
    }
    // Only PCM has set a sample size: 16-bit stereo at 48000 gives a block of 4 and 192000 bytes a
    // second. The other formats get a block of 1, which makes the byte rate equal to the sample
    // rate.
    wf.nBlockAlign = wf.wBitsPerSample ? WORD(wf.nChannels * wf.wBitsPerSample / 8) : 1;
    wf.nAvgBytesPerSec = wf.nBlockAlign * wf.nSamplesPerSec;
    CMediaType mt;
    mt.SetType(MEDIATYPE_Audio);
    mt.SetSubtype(subtype);
    mt.SetFormatType(FORMAT_WaveFormatEx);
    mt.SetFormat(&wf, sizeof(wf));
    return mt;
}

CMediaType SubpictureType()
{
    CMediaType mt;
    mt.SetType(MEDIATYPE_Video);
    mt.SetSubtype(MEDIASUBTYPE_DVD_SUBPICTURE);
    mt.SetFormatType(FORMAT_None);
    return mt;
}

// One output: a demuxed stream, its duration from the disc, its description.
class CDvdStreamPin : public CFFmpegStream, public IDvdStreamDescription {
public:
    // For the video both pointers are null; an audio or sub-picture pin has just its own one set.
    // They point into the title list of the filter's disc, so the pin must not outlive that list.
    // The index counts within the pin's kind.
    struct Description {
        LONG index;
        const CDvdDisc::AudioStream* audio;
        const CDvdDisc::SubpictureStream* subpicture;
    };

    CDvdStreamPin(CBaseFilter* filter, std::shared_ptr<CFFmpegInput> input, int stream, CMediaType type,
                  const WideString& name, REFERENCE_TIME duration, Description description)
        : CFFmpegStream(filter, std::move(input), stream, std::move(type), name), m_duration(duration),
          m_description(description)
    {
    }

    // IUnknown comes in through both bases. Sending its three methods to CBasePin gives the pin
    // one identity and one reference count, whichever interface the caller holds.
    HRESULT QueryInterface(REFIID iid, void** out) override { return CBasePin::QueryInterface(iid, out); }
    ULONG AddRef() override { return CBasePin::AddRef(); }
    ULONG Release() override { return CBasePin::Release(); }

    // The length of the selection as the disc states it, the title's or the chapter's, not a
    // figure estimated by the demuxer.
    REFERENCE_TIME Duration() override { return m_duration; }

    HRESULT Describe3(intptr_t) override { return E_NOTIMPL; }
    HRESULT DescribeAudio(DvdAudioStreamInfo* info) override
    {
        if (!info)
            return E_POINTER;
        const CDvdDisc::AudioStream* a = m_description.audio;
        // The video and sub-picture pins have no audio description, so asking them fails with
        // E_FAIL.
        if (!a)
            return E_FAIL;
        *info = DvdAudioStreamInfo{m_description.index, a->streamId, a->format, a->channels, a->sampleRate, {}};
        discsource::CopyText(a->language, info->language, sizeof(info->language));
        return S_OK;
    }
    HRESULT DescribeSubpicture(DvdSubpictureInfo* info) override
    {
        if (!info)
            return E_POINTER;
        const CDvdDisc::SubpictureStream* s = m_description.subpicture;
        if (!s)
            return E_FAIL;
        *info = DvdSubpictureInfo{m_description.index, s->streamId, {}};
        discsource::CopyText(s->language, info->language, sizeof(info->language));
        return S_OK;
    }

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override
    {
        // Only this interface is added here; the rest is answered by the stream class.
        if (iid == IID_IDvdStreamDescription)
            return GetInterface(static_cast<IDvdStreamDescription*>(this), out);
        return CFFmpegStream::PinQueryInterface(iid, out);
    }

private:
    REFERENCE_TIME m_duration;
    Description m_description;
};

// Load opens the disc once and builds the pins for the selection then in force; Apply throws them
// away and builds new ones. All pins share one demuxer, m_input, and borrow their stream
// descriptions from m_disc.
class CVxDvdSource : public CDiscSourceBase {
public:
    CVxDvdSource() : CDiscSourceBase(CLSID_VxDvdSource) {}
    ~CVxDvdSource() override { DropOutputs(); }

    int GetPinCount() override { return int(m_pins.size()); }
    CBasePin* GetPin(int index) override
    {
        return index >= 0 && index < GetPinCount() ? m_pins[std::size_t(index)].get() : nullptr;
    }

    HRESULT Load(const WCHAR* fileName, const AM_MEDIA_TYPE*) override
    {
        if (!fileName)
            return E_POINTER;
        CAutoLock lock(m_lock);
        if (IsLoaded())
            return E_UNEXPECTED;
        HRESULT hr = m_disc.Open(ToNarrowText(fileName));
        // BuildOutputs takes a title by index without a check, so a disc with no titles has to be
        // refused before it.
        if (SUCCEEDED(hr) && m_disc.Titles().empty())
            hr = VFW_E_INVALID_FILE_FORMAT;
        // A scrambled disc that has titles still counts as loaded, but no outputs are built for
        // it.
        if (SUCCEEDED(hr) && !m_disc.Scrambled())
            hr = BuildOutputs();
        if (FAILED(hr))
            return hr;
        // Reached only when everything before has worked, so a failed Load doesn't mark the filter
        // as loaded.
        Loaded(fileName);
        return S_OK;
    }

    HRESULT Apply() override
    {
        CAutoLock lock(m_lock);
        HRESULT hr = CheckReadable();
        if (FAILED(hr))
            return hr;
        if (!IsStopped())
            return VFW_E_NOT_STOPPED;
        // One connected pin is enough to refuse: rebuilding destroys all the pins, and a connected
        // one would vanish from under its peer.
        for (auto& pin : m_pins)
            if (pin->IsConnected())
                return VFW_E_ALREADY_CONNECTED;
        // The old outputs go first, so if BuildOutputs then fails the filter has no pins until a
        // later Apply succeeds.
        DropOutputs();
        return BuildOutputs();
    }

private:
    LONG TitleCount() override { return LONG(m_disc.Titles().size()); }
    LONG ChapterCount(LONG title) override { return LONG(TitleAt(title).chapters.size()); }
    REFERENCE_TIME TitleDuration(LONG title) override { return TitleAt(title).duration; }
    REFERENCE_TIME ChapterDuration(LONG title, LONG chapter) override
    {
        return TitleAt(title).chapters[std::size_t(chapter)].duration;
    }
    LONG AudioStreamCount(LONG title) override { return LONG(TitleAt(title).audio.size()); }
    void FillAudioRecord(LONG title, LONG stream, DiscAudioRecord* record) override
    {
        const CDvdDisc::AudioStream& a = TitleAt(title).audio[std::size_t(stream)];
        record->streamId = a.streamId;
        record->sampleRate = a.sampleRate;
        record->bitsPerSample = a.bits;
        static const char* const kNames[] = {"AC-3", "", "MPEG-1", "MPEG-2", "LPCM", "", "DTS", ""};
        char name[32];
        // The mask keeps the index within the eight names, whatever the format value. Index 0 with
        // six channels gives "AC-3 6ch".
        std::snprintf(name, sizeof(name), "%s %dch", kNames[a.format & 7], int(a.channels));
        discsource::CopyText(name, record->name, sizeof(record->name));
        discsource::CopyText(a.language, record->language, sizeof(record->language));
        record->format = a.format;
        record->channels = a.channels;
    }
    // DVD chapters carry no names.
    std::pair<int, std::string> ChapterLabel(LONG, LONG chapter) override { return {int(chapter) + 1, {}}; }
    bool Readable() override { return !m_disc.Scrambled(); }

    // The index is not checked; callers have to pass one below TitleCount().
    const CDvdDisc::Title& TitleAt(LONG title) const { return m_disc.Titles()[std::size_t(title)]; }

    // The pins go before the filter's own hold on the demuxer they share.
    void DropOutputs()
    {
        m_pins.clear();
        m_input.reset();
    }

    // The outputs of the selection: the demuxer over its cells, then a pin
    // for the video, each audio and each sub-picture stream the cells carry.
    HRESULT BuildOutputs()
    {
        const CDvdDisc::Title& title = TitleAt(SelectedTitleIndex());
        // A chapter is a time window on the whole title: the audio of its
        // start lies in the cells before it.
        std::vector<CDvdDisc::Cell> cells;
        REFERENCE_TIME start = 0, duration = title.duration;
        for (std::size_t c = 0; c < title.chapters.size(); ++c) {
            // The cells of all chapters are collected, even for a single one; the selection is
            // narrowed later, by SetWindow.
            cells.insert(cells.end(), title.chapters[c].cells.begin(), title.chapters[c].cells.end());
            // With chapters of 60, 90 and 30 seconds and chapter 1 selected, start becomes 60 and
            // duration 90 seconds, so the window runs from 60 to 150.
            if (LONG(c) < SelectedChapter())
                start += title.chapters[c].duration;
            else if (LONG(c) == SelectedChapter())
                duration = title.chapters[c].duration;
        }
        std::shared_ptr<CByteSource> bytes = m_disc.Cells(title.titleSet, std::move(cells));
        if (!bytes)
            return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
        auto input = std::make_shared<CFFmpegInput>(std::move(bytes));
        // The container is named outright, so it need not be guessed from the data.
        HRESULT hr = input->Open("mpeg");
        if (FAILED(hr))
            return hr;
        // For the whole title no window is set and start goes unused.
        if (SelectedChapter() != kWholeTitle)
            input->SetWindow(start, start + duration);
        const AVFormatContext* context = input->Context();
        // Gives the index of the first stream that matches, in the demuxer's order, or -1.
        auto find = [context](auto match) -> int {
            for (unsigned i = 0; i < context->nb_streams; ++i)
                if (match(context->streams[i]))
                    return int(i);
            return -1;
        };
        int video = find([](const AVStream* s) { return s->codecpar->codec_id == AV_CODEC_ID_MPEG2VIDEO; });
        // The video is the one required stream: without MPEG-2 video the build fails, whereas a
        // missing audio or sub-picture stream is merely skipped.
        if (video < 0)
            return VFW_E_INVALID_FILE_FORMAT;
        // Pins are gathered in a local list and stored at the end, so a failure on the way leaves
        // the members untouched.
        std::vector<std::unique_ptr<CDvdStreamPin>> pins;
        // The video must go in first: the numbering of the audio and sub-picture pins below takes
        // one off for it.
        pins.push_back(std::make_unique<CDvdStreamPin>(this, input, video, dshow::Mpeg2VideoTypeOf(context->streams[video]),
                                                       u"Video", duration, CDvdStreamPin::Description{0, nullptr, nullptr}));
        // MPEG audio streams are 0x1C0.. in libavformat, the others by their sub-stream id.
        auto byId = [&find](LONG id, AVMediaType kind) {
            // Comparing the low byte lets one test serve both numberings: 0x1C0 matches a stream
            // id of 0xC0. The kind is compared as well, so a stream of another type with the same
            // low byte isn't taken.
            return find([id, kind](const AVStream* s) {
                return s->codecpar->codec_type == kind && (s->id & 0xFF) == id;
            });
        };
        for (const CDvdDisc::AudioStream& a : title.audio) {
            int stream = byId(a.streamId, AVMEDIA_TYPE_AUDIO);
            // The disc may list a stream that the demuxer didn't find in the cells; it gets no
            // pin.
            if (stream < 0)
                continue;
            // Counts the pins made, not the disc's entries: if the first listed stream is missing,
            // the second becomes "Audio 0".
            LONG index = LONG(pins.size()) - 1;
            pins.push_back(std::make_unique<CDvdStreamPin>(this, input, stream, AudioType(a),
                                                           ToWideText("Audio " + std::to_string(index)), duration,
                                                           CDvdStreamPin::Description{index, &a, nullptr}));
        }
        // Fixed before the first sub-picture is added, so that their numbers start again at 0.
        // With two audio pins the list holds three, and the first sub-picture gets 3 - 1 - 2 = 0.
        LONG audioPins = LONG(pins.size()) - 1;
        for (const CDvdDisc::SubpictureStream& s : title.subpictures) {
            int stream = byId(s.streamId, AVMEDIA_TYPE_SUBTITLE);
            if (stream < 0)
                continue;
            LONG index = LONG(pins.size()) - 1 - audioPins;
            pins.push_back(std::make_unique<CDvdStreamPin>(this, input, stream, SubpictureType(),
                                                           ToWideText("Subpicture " + std::to_string(index)), duration,
                                                           CDvdStreamPin::Description{index, nullptr, &s}));
        }
        // Moved only now, as each pin above needed its own share of the pointer.
        m_input = std::move(input);
        m_pins = std::move(pins);
        return S_OK;
    }

    // Declared ahead of the pins and so destroyed after them, which keeps the descriptions they
    // point to alive.
    CDvdDisc m_disc;
    std::shared_ptr<CFFmpegInput> m_input;
    std::vector<std::unique_ptr<CDvdStreamPin>> m_pins;
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxDvdSource)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxDvdSource>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
