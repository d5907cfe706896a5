// The audio encoder: an audio file source and a WAV writer on a graph of
// its own, with an encoder preview. The audio file converter uses it to
// describe a source file through the source's interfaces.
#pragma once

#include "medialib/DSLibAudioFileSource.h"
#include "medialib/DSLibBaseEncoder.h"
#include "medialib/DSLibEncoderPreview.h"
#include "medialib/DSLibWaveWriter.h"

class CDSLibAudioEncoder : public CDSLibBaseEncoder, public IDSLibPreviewOwner {
public:
    static constexpr LONG kFileSource = 0;
    static constexpr LONG kWaveWriter = 6;

    // hr receives the WAV writer's construction result.
    CDSLibAudioEncoder(HRESULT* hr, EncoderProgressInfo* progress, EncoderCompletionInfo* completion);
    // Stops a run whatever the stop permission.
    ~CDSLibAudioEncoder() override;

    // The preview's audio renderer interface goes to the preview; any other
    // is asked of the source, then of the writer; E_NOINTERFACE when
    // neither answers.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Stops a previous run and its poller first; starts the poller after
    // the worker (S_FALSE when it cannot start).
    HRESULT StartEncoding() override;
    // After the base stop the writer finishes and the poller stops; a
    // failure to finish the output is the result.
    HRESULT StopEncoding() override;
    // E_POINTER without a preview.
    HRESULT RunGraph() override;
    HRESULT StopGraph() override;

    IDSLibCnManager* GetSourcePins() override;
    CDSLibEncoderPreview* GetPreview() const { return m_preview.get(); }
    CDSLibAudioFileSource* GetFileSource() const { return static_cast<CDSLibAudioFileSource*>(m_source.get()); }

protected:
    std::unique_ptr<CDSLibBaseObject> MakeSource(LONG kind) override;
    std::unique_ptr<CDSLibBaseWriter> MakeWriter(LONG kind) override;
    HRESULT LoadSource(const WCHAR* path) override;
    HRESULT SourceAudioSeconds(double* seconds) override;

private:
    std::unique_ptr<CDSLibEncoderPreview> m_preview;
};
