// The demux class on libavformat: reads the upstream IAsyncReader through
// an AVIOContext and offers one output pin (a push stream) for each stream
// it can type, with duration and seeking. One class, registered under
// several class ids, each with its name, accepted input subtypes and
// demuxers (the MPEG-1 splitter: MPEG-1 system streams, MPEG audio and
// MPEG-1 video).
#pragma once

#include "platform/dshow/PullParser.h"

#include <memory>

struct DemuxVariant;
class CFFmpegInput;

class CFFmpegDemux : public CPullParser {
public:
    CFFmpegDemux(const DemuxVariant& variant, IUnknown* outer);
    ~CFFmpegDemux() override;
    DECLARE_IUNKNOWN
    // Registers every variant with the class registry.
    static void RegisterClasses();

    HRESULT CheckStream(const CMediaType* mt) override;
    HRESULT Open(IAsyncReader* reader, Outputs* outputs) override;
    void Close() override;

private:
    const DemuxVariant& m_variant;
    std::shared_ptr<CFFmpegInput> m_input;
};
