/*
 * Connects a parsing filter's input to an upstream IAsyncReader and swaps in the output pins the
 * derived filter makes from it. CompleteConnect gets the reader and has the parser open it;
 * BreakConnect closes the parser before letting the reader go. m_lock guards both Open and Close.
 */
#include "platform/dshow/PullParser.h"

#include "platform/dshow/PinList.h"

#include <algorithm>

CPullInputPin::CPullInputPin(CPullParser* parser) : CBasePin(parser, u"Input", PINDIR_INPUT), m_parser(parser) {}

HRESULT CPullInputPin::CheckMediaType(const CMediaType* mt)
{
    return mt->majortype == MEDIATYPE_Stream ? m_parser->CheckStream(mt) : S_FALSE;
}

HRESULT CPullInputPin::CheckConnect(IPin* pin)
{
    // The reader is only probed here; CompleteConnect fetches the one that is kept.
    HRESULT hr = CBasePin::CheckConnect(pin);
    if (FAILED(hr))
        return hr;
    ComPtr<IAsyncReader> reader;
    return pin->QueryInterface(IID_IAsyncReader, reader.PutVoid());
}

HRESULT CPullInputPin::CompleteConnect(IPin* peer)
{
    HRESULT hr = peer->QueryInterface(IID_IAsyncReader, m_reader.PutVoid());
    if (SUCCEEDED(hr))
        hr = m_parser->Connected(m_reader.Get());
    if (FAILED(hr))
        m_reader.Reset();
    return hr;
}

HRESULT CPullInputPin::BreakConnect()
{
    // The parser closes first, while the reader it was given is still held.
    m_parser->Disconnected();
    m_reader.Reset();
    return S_OK;
}

CPullParser::CPullParser(REFCLSID clsid, IUnknown* outer)
    : CBaseFilter(clsid, outer), m_input(std::make_unique<CPullInputPin>(this))
{
}

CPullParser::~CPullParser()
{
    m_outputs.clear();
}

CBasePin* CPullParser::GetPin(int index)
{
    // With two outputs, 0 is the input, 1 and 2 are the outputs, and 3 or -1 gives null.
    if (index == 0)
        return m_input.get();
    return index > 0 && index <= static_cast<int>(m_outputs.size()) ? m_outputs[index - 1].get() : nullptr;
}

HRESULT CPullParser::Connected(IAsyncReader* reader)
{
    CAutoLock lock(m_lock);
    bool outputConnected = std::any_of(m_outputs.begin(), m_outputs.end(), [](auto& pin) { return pin->IsConnected(); });
    // New outputs would destroy the old pins, so a connected one refuses the input.
    if (outputConnected)
        return VFW_E_ALREADY_CONNECTED;
    // Open fills a local list, so a failure leaves the earlier pins in place.
    Outputs outputs;
    HRESULT hr = Open(reader, &outputs);
    if (FAILED(hr)) {
        Close();
        return hr;
    }
    m_outputs = std::move(outputs);
    return S_OK;
}

void CPullParser::Disconnected()
{
    CAutoLock lock(m_lock);
    Close();
}

namespace dshow {

HRESULT ReadExactly(IAsyncReader* reader, LONGLONG position, LONG length, BYTE* buffer)
{
    LONGLONG total = 0, available = 0;
    HRESULT hr = reader->Length(&total, &available);
    if (FAILED(hr))
        return hr;
    // With 100 bytes in all, 20 bytes at 90 give S_FALSE, as only 10 are left. Subtracting avoids
    // the overflow that position + length could have.
    if (position < 0 || length < 0 || position > total || total - position < length)
        return S_FALSE;
    return reader->SyncRead(position, length, buffer);
}

} // namespace dshow
