// Base of the filters that parse a byte stream: one input pin that pulls
// through the upstream IAsyncReader, and the output pins (push streams)
// that the derived filter makes once the input is connected and parsed.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/SourceStream.h"

#include <memory>
#include <vector>

class CPullParser;

class CPullInputPin : public CBasePin {
public:
    explicit CPullInputPin(CPullParser* parser);
    HRESULT CheckMediaType(const CMediaType* mt) override;
    HRESULT CheckConnect(IPin* pin) override;
    HRESULT CompleteConnect(IPin* peer) override;
    HRESULT BreakConnect() override;
    HRESULT EndOfStream() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    HRESULT EndFlush() override { return S_OK; }

private:
    CPullParser* m_parser;
    ComPtr<IAsyncReader> m_reader;
};

class CPullParser : public CBaseFilter {
public:
    using Outputs = std::vector<std::unique_ptr<CSourceStream>>;

    CPullParser(REFCLSID clsid, IUnknown* outer);
    ~CPullParser() override;

    int GetPinCount() override { return 1 + static_cast<int>(m_outputs.size()); }
    CBasePin* GetPin(int index) override;

    // The Stream subtypes the parser reads.
    virtual HRESULT CheckStream(const CMediaType* mt) = 0;
    // Parses the stream and makes the output pins; a failure refuses the
    // connection.
    virtual HRESULT Open(IAsyncReader* reader, Outputs* outputs) = 0;
    // The input is gone: drop what Open made (the pins stay until the next Open).
    virtual void Close() = 0;

private:
    friend class CPullInputPin;
    HRESULT Connected(IAsyncReader* reader);
    void Disconnected();

    std::unique_ptr<CPullInputPin> m_input;
    Outputs m_outputs;
};

namespace dshow {
// Reads exactly `length` bytes at the position: S_FALSE when the stream ends first.
HRESULT ReadExactly(IAsyncReader* reader, LONGLONG position, LONG length, BYTE* buffer);
} // namespace dshow
