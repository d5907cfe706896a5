// Opens one audio file in its owner's graph and describes its audio
// (format tag, channels, rate, bytes per second, bits, duration) and its
// content texts. By the file's type it builds the wave chain (reader,
// parser, ACM wrapper for compressed data), the MPEG audio chain (reader,
// MPEG-1 splitter, MP3 or MPEG audio decoder) or the Windows Media chain
// (ASF reader, WMA decoder object); Ogg files get no chain, the media
// detector describes them. Every filter it adds enters the filter set.
#pragma once

#include "medialib/DSLibBaseFileSource.h"

class CDSLibAudioFileSource : public CDSLibBaseFileSource {
public:
    CDSLibAudioFileSource(IUnknown* outer, const char* name, CDSLibGraph* graph);
    ~CDSLibAudioFileSource() override;

    // E_FAIL for a type outside the four families, and for a file whose
    // audio has no usable format.
    HRESULT Open(const WCHAR* path, int reserved) override;
    // Index 0 only (E_FAIL otherwise): the stream record.
    HRESULT GetAudioStreamInfo(int index, AudioStreamInfo* info) override;

protected:
    // The parser's or splitter's text, else the one the ASF reader's header gave.
    HRESULT GetContent(ContentText which, BSTR* text) override;

private:
    HRESULT BuildWaveChain();
    HRESULT BuildMpegChain();
    HRESULT BuildWindowsMediaChain();
    // PCM leaves the upstream pin as the output; other formats get the decoder.
    HRESULT FinishChain(IPin* upstream, REFCLSID decoder, const WCHAR* name);
    void TakeContentInterface(IBaseFilter* filter);
    // The header attributes of the ASF reader into the stored content texts.
    void ReadHeaderTexts(IBaseFilter* reader);
    // Duration from the graph, else duration and format from the media detector.
    HRESULT CompleteDurationAndFormat();
    HRESULT DescribeByDetector();

    ComPtr<IPin> m_outputPin;
    AudioStreamInfo m_streamInfo{};
};
