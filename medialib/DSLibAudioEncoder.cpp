/*
 * Couples an audio file source and a wave writer on the encoder's own graph and runs them through
 * the base encoder. MakeSource and MakeWriter supply the two parts, LoadSource opens the input,
 * and a preview object must exist before the graph may run or stop. StartEncoding and StopEncoding
 * hold m_lock and keep the poller in step with the base run.
 */
#include "medialib/DSLibAudioEncoder.h"

#include <mutex>

CDSLibAudioEncoder::CDSLibAudioEncoder(HRESULT* hr, EncoderProgressInfo* progress, EncoderCompletionInfo* completion)
    : CDSLibBaseEncoder("CDSLibAudioEncoder", 0, progress, completion, {{kFileSource, GUID_NULL, "File source", 0}},
                        {{kWaveWriter, GUID_NULL, "MS Wave file format", 0}})
{
    HRESULT result = m_graph.GetConstructionResult();
    // The preview gets the result variable only while that still holds success, so an earlier
    // graph failure is not overwritten.
    m_preview = std::make_unique<CDSLibEncoderPreview>(SUCCEEDED(result) ? &result : nullptr, &m_graph, this, 0);
    if (SUCCEEDED(result))
        result = SetSourceType(kFileSource);
    if (SUCCEEDED(result))
        result = SetWriterType(kWaveWriter);
    if (hr)
        *hr = result;
}

CDSLibAudioEncoder::~CDSLibAudioEncoder()
{
    // The run has to end before the parts it uses are released.
    StopRun();
    ReleaseParts();
    m_preview.reset();
}

HRESULT CDSLibAudioEncoder::NonDelegatingQueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (iid == IID_IUnknown)
        return CDSLibBaseObject::NonDelegatingQueryInterface(iid, out);
    if (iid == IID_IDSLibBaseAudioRenderer)
        return m_preview ? m_preview->NonDelegatingQueryInterface(iid, out) : E_NOINTERFACE;
    // The source is asked before the writer, so an interface that both offer comes from the
    // source.
    if (m_source && SUCCEEDED(m_source->NonDelegatingQueryInterface(iid, out)))
        return S_OK;
    if (m_writer && SUCCEEDED(m_writer->NonDelegatingQueryInterface(iid, out)))
        return S_OK;
    return E_NOINTERFACE;
}

std::unique_ptr<CDSLibBaseObject> CDSLibAudioEncoder::MakeSource(LONG kind)
{
    if (kind != kFileSource)
        return nullptr;
    return std::make_unique<CDSLibAudioFileSource>(GetOwner(), "CDSLibAudioFileSource", &m_graph);
}

std::unique_ptr<CDSLibBaseWriter> CDSLibAudioEncoder::MakeWriter(LONG kind)
{
    if (kind != kWaveWriter)
        return nullptr;
    HRESULT hr = S_OK;
    auto writer = std::make_unique<CDSLibWaveWriter>(GetOwner(), &hr, &m_graph);
    // A writer whose construction failed is destroyed here, and the caller sees null.
    return SUCCEEDED(hr) ? std::move(writer) : nullptr;
}

HRESULT CDSLibAudioEncoder::LoadSource(const WCHAR* path)
{
    return GetFileSource()->Open(path, 0);
}

HRESULT CDSLibAudioEncoder::SourceAudioSeconds(double* seconds)
{
    AudioStreamInfo info{};
    HRESULT hr = GetFileSource()->GetAudioStreamInfo(0, &info);
    if (SUCCEEDED(hr))
        *seconds = info.duration;
    return hr;
}

IDSLibCnManager* CDSLibAudioEncoder::GetSourcePins()
{
    IDSLibCnManager* pins = nullptr;
    return m_source && SUCCEEDED(GetFileSource()->GetConnectionManager(&pins)) ? pins : nullptr;
}

HRESULT CDSLibAudioEncoder::StartEncoding()
{
    std::lock_guard lock(m_lock);
    StopRun();
    m_poller.Stop();
    HRESULT hr = CDSLibBaseEncoder::StartEncoding();
    if (FAILED(hr))
        return hr;
    // S_FALSE means that the encoding runs but without its poller.
    return SUCCEEDED(m_poller.Start()) ? hr : S_FALSE;
}

HRESULT CDSLibAudioEncoder::StopEncoding()
{
    std::lock_guard lock(m_lock);
    HRESULT hr = CDSLibBaseEncoder::StopEncoding();
    if (FAILED(hr))
        return hr;
    // The result is held back so that the poller stops even when finishing the output fails. If
    // the base stop fails, neither step is reached.
    const HRESULT finished = FinishOutput();
    m_poller.Stop();
    return FAILED(finished) ? finished : hr;
}

HRESULT CDSLibAudioEncoder::RunGraph()
{
    return m_preview ? CDSLibBaseEncoder::RunGraph() : E_POINTER;
}

HRESULT CDSLibAudioEncoder::StopGraph()
{
    return m_preview ? CDSLibBaseEncoder::StopGraph() : E_POINTER;
}
