/*
 * Fans one input stream out to several outputs without copying or converting it. The input pin
 * runs the base class's handling of a sample, flush or segment first, then has the filter repeat
 * the call on each connected output, in pin order and on the calling thread. Types flow the same
 * way: an output offers just the type the input is connected with, so the input has to be
 * connected first. Connecting the last output makes the filter append another, and outputs are not
 * removed again.
 */
#include "platform/filters/VxStreamSplitter.h"

#include "platform/dshow/BasePin.h"
#include "platform/dshow/SeekingPassThru.h"
#include "platform/filters/ModuleServer.h"

#include <memory>
#include <string>
#include <vector>

namespace {

class CVxStreamSplitter;

// Holds a plain pointer to the filter that owns it, and does its fan-out and type checks through
// that filter's ToOutputs and OutputsAccept.
class SplitterInput : public CBaseInputPin {
public:
    explicit SplitterInput(CVxStreamSplitter* splitter);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT Receive(IMediaSample* sample) override;
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

private:
    CVxStreamSplitter* m_splitter;
};

class SplitterOutput : public CBaseOutputPin {
public:
    SplitterOutput(CVxStreamSplitter* splitter, int number, SplitterInput* input);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT GetMediaType(int position, CMediaType* mt) override;
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT CompleteConnect(IPin* receive) override;

protected:
    HRESULT PinQueryInterface(REFIID iid, void** out) override;

private:
    CVxStreamSplitter* m_splitter;
    SplitterInput* m_input;
    // Answers IMediaSeeking for this output; each output has its own, all built on the one input
    // pin.
    CSeekingPassThru m_seeking;
};

class CVxStreamSplitter : public CBaseFilter {
public:
    CVxStreamSplitter() : CBaseFilter(CLSID_VxStreamSplitter), m_input(std::make_unique<SplitterInput>(this))
    {
        // The first free output has to exist from the start, as OnOutputConnected reads
        // m_outputs.back(), which is undefined on an empty vector.
        AddOutput();
    }

    int GetPinCount() override { return 1 + static_cast<int>(m_outputs.size()); }
    CBasePin* GetPin(int index) override
    {
        if (index == 0)
            return m_input.get();
        // Outputs are shifted by one because index 0 is the input, so an index equal to the size
        // is still valid. With two outputs, 1 and 2 give m_outputs[0] and m_outputs[1], and 3
        // gives null.
        if (index < 0 || index > static_cast<int>(m_outputs.size()))
            return nullptr;
        return m_outputs[static_cast<std::size_t>(index - 1)].get();
    }

    // The last output got connected: a new free one follows it.
    void OnOutputConnected(const SplitterOutput* output)
    {
        // Only the last output triggers growth. With Output1 and Output2 present, reconnecting
        // Output1 adds nothing, while connecting Output2 adds Output3.
        if (output == m_outputs.back().get())
            AddOutput();
    }

    // Calls deliver for every connected output; S_OK when one took it.
    template <class Deliver>
    HRESULT ToOutputs(Deliver deliver)
    {
        // Starts as S_OK so that a splitter with no connected output still accepts the stream
        // instead of stopping the source.
        HRESULT result = S_OK;
        bool taken = false;
        for (const auto& output : m_outputs) {
            if (!output->IsConnected())
                continue;
            const HRESULT hr = deliver(*output);
            taken = taken || hr == S_OK;
            if (hr != S_OK)
                result = hr;
        }
        // One S_OK outweighs failures elsewhere, so a branch that stops does not stop the others.
        // If none took it, the last result counts: S_FALSE followed by E_FAIL returns E_FAIL.
        return taken ? S_OK : result;
    }

    // Each connected output must take the type too.
    bool OutputsAccept(const CMediaType& mt)
    {
        // Asks the pins downstream, not the outputs themselves, whose own check compares with the
        // input's present type. An answer of S_FALSE is a refusal too; with no output connected,
        // every type passes.
        for (const auto& output : m_outputs)
            if (output->IsConnected() && output->GetConnected()->QueryAccept(&mt) != S_OK)
                return false;
        return true;
    }

private:
    void AddOutput()
    {
        // The number goes into the pin's name only and counts from 1: the first output is Output1,
        // at pin index 1.
        const int number = static_cast<int>(m_outputs.size()) + 1;
        m_outputs.push_back(std::make_unique<SplitterOutput>(this, number, m_input.get()));
    }

    // Declared before the outputs because they keep a raw pointer to it: it is built before them
    // and destroyed after them.
    std::unique_ptr<SplitterInput> m_input;
    // Held by pointer so that a pin keeps its address when the vector grows.
    std::vector<std::unique_ptr<SplitterOutput>> m_outputs;
};

SplitterInput::SplitterInput(CVxStreamSplitter* splitter) : CBaseInputPin(splitter, u"Input"), m_splitter(splitter) {}

HRESULT SplitterInput::CheckMediaType(const CMediaType* mt)
{
    return m_splitter->OutputsAccept(*mt) ? S_OK : S_FALSE;
}

HRESULT SplitterInput::Receive(IMediaSample* sample)
{
    HRESULT hr = CBaseInputPin::Receive(sample);
    // Anything but S_OK, S_FALSE included, goes back upstream before an output sees the sample.
    if (hr != S_OK)
        return hr;
    // Every output gets the same sample, read-only.
    return m_splitter->ToOutputs([sample](SplitterOutput& output) { return output.Deliver(sample); });
}

HRESULT SplitterInput::EndOfStream()
{
    return m_splitter->ToOutputs([](SplitterOutput& output) { return output.DeliverEndOfStream(); });
}

HRESULT SplitterInput::BeginFlush()
{
    // The input changes its own state before the call travels on; the value returned comes from
    // the outputs alone.
    CBaseInputPin::BeginFlush();
    return m_splitter->ToOutputs([](SplitterOutput& output) { return output.DeliverBeginFlush(); });
}

HRESULT SplitterInput::EndFlush()
{
    CBaseInputPin::EndFlush();
    return m_splitter->ToOutputs([](SplitterOutput& output) { return output.DeliverEndFlush(); });
}

HRESULT SplitterInput::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate)
{
    CBaseInputPin::NewSegment(start, stop, rate);
    return m_splitter->ToOutputs(
        [=](SplitterOutput& output) { return output.DeliverNewSegment(start, stop, rate); });
}

SplitterOutput::SplitterOutput(CVxStreamSplitter* splitter, int number, SplitterInput* input)
    : CBaseOutputPin(splitter, ToWideText("Output" + std::to_string(number))), m_splitter(splitter),
      m_input(input), m_seeking(splitter->GetOwner(), input)
{
}

HRESULT SplitterOutput::PinQueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IMediaSeeking)
        return GetInterface(static_cast<IMediaSeeking*>(&m_seeking), out);
    return CBaseOutputPin::PinQueryInterface(iid, out);
}

HRESULT SplitterOutput::CheckMediaType(const CMediaType* mt)
{
    if (!m_input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The whole type must be equal, since the samples pass through unconverted and the receiver
    // gets exactly what the input gets.
    return *mt == m_input->CurrentMediaType() ? S_OK : S_FALSE;
}

HRESULT SplitterOutput::GetMediaType(int position, CMediaType* mt)
{
    if (!m_input->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // There is a single type to offer, at position 0.
    if (position != 0)
        return VFW_S_NO_MORE_ITEMS;
    *mt = m_input->CurrentMediaType();
    return S_OK;
}

// Sets one buffer of one byte and ignores the properties the receiver asked for.
HRESULT SplitterOutput::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*)
{
    // The input's samples pass on; this allocator only has to exist.
    ALLOCATOR_PROPERTIES wanted{1, 1, 1, 0}, actual;
    return allocator->SetProperties(&wanted, &actual);
}

HRESULT SplitterOutput::CompleteConnect(IPin* receive)
{
    // The base class must finish first: a failed connection leaves this output free, so no further
    // one is needed.
    HRESULT hr = CBaseOutputPin::CompleteConnect(receive);
    if (SUCCEEDED(hr))
        m_splitter->OnOutputConnected(this);
    return hr;
}

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxStreamSplitter)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxStreamSplitter>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
