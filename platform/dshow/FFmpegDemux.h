// The demux class on libavformat: reads the upstream IAsyncReader through
// an AVIOContext and offers one output pin (a push stream) for each stream
// it can type, with duration and seeking. One class, registered under
// several class ids, each with its name, accepted input subtypes and
// demuxers (the MPEG-1 splitter: MPEG-1 system streams, MPEG audio and
// MPEG-1 video; the MPEG-2 splitter: program and transport streams, MPEG
// video, with stream selection; the AVI and DV splitters; and a splitter of
// our own that takes whatever libavformat recognises in a Windows Media
// file or a file of no known type). They give the file's tags as content texts.
#pragma once

#include "platform/com/ClassRegistry.h"
#include "platform/dshow/MediaContent.h"
#include "platform/dshow/PullParser.h"
#include "platform/dshow/StreamSelect.h"

#include <memory>

struct DemuxVariant;
class CFFmpegInput;

class CFFmpegDemux : public CPullParser, public CMediaContentTexts, public IAMStreamSelect {
public:
    CFFmpegDemux(const DemuxVariant& variant, IUnknown* outer);
    ~CFFmpegDemux() override;
    DECLARE_IUNKNOWN
    // The creation function of the variant of the class id; null for another id.
    static ClassCreateFunction CreatorOf(REFCLSID clsid);
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // IAMStreamSelect: the output pins, every one enabled.
    HRESULT Count(DWORD* streams) override;
    HRESULT Info(LONG index, AM_MEDIA_TYPE** mt, DWORD* flags, LCID* lcid, DWORD* group, WCHAR** name,
                 IUnknown** object, IUnknown** unk) override;
    HRESULT Enable(LONG index, DWORD flags) override;

    HRESULT CheckStream(const CMediaType* mt) override;
    HRESULT Open(IAsyncReader* reader, Outputs* outputs) override;
    void Close() override;

private:
    const DemuxVariant& m_variant;
    std::shared_ptr<CFFmpegInput> m_input;
};
