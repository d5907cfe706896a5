/*
 * Opens a media file with libavformat and turns its usable audio and video streams into push pins.
 * Load builds everything in locals (the reader filter, the demuxer input over its pull interface,
 * the pins) and moves them into the members only once nothing can fail. A set m_input therefore
 * means "loaded", and a failed Load can be tried again. The pins share the one demuxer input, so
 * reading for one pin may queue packets for the others.
 */
#include "platform/dshow/FFmpegFileSource.h"

#include "platform/com/HandOut.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/AsyncReader.h"
#include "platform/dshow/FFmpegMediaTypes.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/ReaderBytes.h"

#include <cstdio>
#include <cstring>

namespace {

// The loaded file reader's pull interface.
HRESULT OpenReader(const WCHAR* fileName, ComPtr<IBaseFilter>* reader, ComPtr<IAsyncReader>* pull)
{
    ComPtr<IFileSourceFilter> load;
    HRESULT hr = CAsyncReader::Create(nullptr, IID_IFileSourceFilter, load.PutVoid());
    if (SUCCEEDED(hr))
        hr = load->Load(fileName, nullptr);
    if (SUCCEEDED(hr))
        hr = load.As(IID_IBaseFilter, *reader);
    if (FAILED(hr))
        return hr;
    // The pull interface is asked of the reader's first output pin, not of the filter, so a reader
    // without output pins counts as an invalid file.
    auto pins = dshow::PinsOf(reader->Get(), PINDIR_OUTPUT);
    if (pins.empty())
        return VFW_E_INVALID_FILE_FORMAT;
    return pins[0]->QueryInterface(IID_IAsyncReader, pull->PutVoid());
}

} // namespace

CFFmpegFileSource::CFFmpegFileSource(REFCLSID clsid, const char* demuxer, IUnknown* outer)
    : CBaseFilter(clsid, outer), m_demuxer(demuxer)
{
}

CFFmpegFileSource::~CFFmpegFileSource()
{
    // Each pin holds its own reference to the input, so the demuxer can close at the reset below
    // only after the pins have let go. The reader filter, a member, is released after this body.
    m_pins.clear();
    m_input.reset();
}

HRESULT CFFmpegFileSource::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (out && iid == IID_IFileSourceFilter)
        return GetInterface(static_cast<IFileSourceFilter*>(this), out);
    return CBaseFilter::NonDelegatingQueryInterface(iid, out);
}

int CFFmpegFileSource::GetPinCount()
{
    return int(m_pins.size());
}

CBasePin* CFFmpegFileSource::GetPin(int index)
{
    return index >= 0 && std::size_t(index) < m_pins.size() ? m_pins[std::size_t(index)].get() : nullptr;
}

AVFormatContext* CFFmpegFileSource::Context() const
{
    return m_input ? m_input->Context() : nullptr;
}

HRESULT CFFmpegFileSource::Load(const WCHAR* fileName, const AM_MEDIA_TYPE*)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    // One load for the life of the filter: the pin list is not replaced once it has been offered.
    if (m_input)
        return E_UNEXPECTED;
    ComPtr<IBaseFilter> reader;
    ComPtr<IAsyncReader> pull;
    HRESULT hr = OpenReader(fileName, &reader, &pull);
    if (FAILED(hr))
        return hr;
    auto input = std::make_shared<CFFmpegInput>(std::make_shared<CAsyncReaderBytes>(pull.Get()));
    if (FAILED(hr = input->Open(m_demuxer)))
        return hr;
    AVFormatContext* context = input->Context();
    std::vector<std::unique_ptr<CFFmpegStream>> video, audio;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* s = context->streams[i];
        const AVCodecParameters* p = s->codecpar;
        char name[32];
        // Cover art shows up in libavformat as a video stream with the attached-picture flag and
        // gets no pin. Audio without a sample rate or channels is passed over too, as it could not
        // fill a wave format.
        if (p->codec_type == AVMEDIA_TYPE_VIDEO && !(s->disposition & AV_DISPOSITION_ATTACHED_PIC)) {
            // Names count within their kind, while i stays the libavformat index used to fetch
            // packets. With audio at 0 and video at 1, the pins are "Video 0" on index 1 and
            // "Audio 0" on index 0.
            std::snprintf(name, sizeof(name), "Video %d", int(video.size()));
            video.push_back(std::make_unique<CFFmpegStream>(this, input, int(i), dshow::VideoInfoTypeOf(s), ToWideText(name)));
        } else if (p->codec_type == AVMEDIA_TYPE_AUDIO && p->sample_rate > 0 && p->ch_layout.nb_channels > 0) {
            std::snprintf(name, sizeof(name), "Audio %d", int(audio.size()));
            audio.push_back(std::make_unique<CFFmpegStream>(this, input, int(i), dshow::WaveTypeOf(p), ToWideText(name)));
        }
    }
    if (video.empty() && audio.empty())
        return VFW_E_INVALID_FILE_FORMAT;
    m_pins = std::move(video);
    for (auto& pin : audio)
        m_pins.push_back(std::move(pin));
    // Without this reference the reader filter would lose its local owner when Load returns, while
    // the pins go on reading through it.
    m_reader = reader;
    m_input = std::move(input);
    m_fileName.assign(fileName, WideLength(fileName));
    return S_OK;
}

HRESULT CFFmpegFileSource::GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt)
{
    if (!fileName)
        return E_POINTER;
    CAutoLock lock(m_lock);
    *fileName = nullptr;
    if (!m_input)
        return E_FAIL;
    HRESULT hr = HandOutWideText(m_fileName, fileName);
    // The type is only cleared, so a caller learns the name but no media type.
    if (SUCCEEDED(hr) && mt)
        *mt = AM_MEDIA_TYPE{};
    return hr;
}
