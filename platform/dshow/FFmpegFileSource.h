// A source filter over a file read by libavformat: Load opens the file
// through a file reader and the given demuxer and offers one push pin for
// each audio stream (a wave format with the codec's extra data) and each
// video stream (VIDEOINFOHEADER), video first. The ASF reader and the MP4
// source stand on it.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/FFmpegStreams.h"

#include <memory>
#include <vector>

class CFFmpegFileSource : public CBaseFilter, public IFileSourceFilter {
public:
    CFFmpegFileSource(REFCLSID clsid, const char* demuxer, IUnknown* outer);
    ~CFFmpegFileSource() override;
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    int GetPinCount() override;
    CBasePin* GetPin(int index) override;

    // E_UNEXPECTED once loaded; the reader's failure for a file that
    // cannot be opened; VFW_E_INVALID_FILE_FORMAT when the demuxer refuses
    // it or finds no stream.
    HRESULT Load(const WCHAR* fileName, const AM_MEDIA_TYPE* mt) override;
    HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) override;

protected:
    // Null before a successful Load.
    AVFormatContext* Context() const;

private:
    const char* m_demuxer;
    ComPtr<IBaseFilter> m_reader;
    std::shared_ptr<CFFmpegInput> m_input;
    std::vector<std::unique_ptr<CFFmpegStream>> m_pins;
    WideString m_fileName;
};
