// An IAsyncReader (an upstream pin, a file reader) as a byte source.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/ByteSource.h"
#include "platform/dshow/DShowInterfaces.h"

// Adapts the reader's calls one to one and keeps no position.
class CAsyncReaderBytes : public CByteSource {
public:
    explicit CAsyncReaderBytes(IAsyncReader* reader) : m_reader(reader) {}
    LONGLONG Size() override
    {
        LONGLONG total = 0, available = 0;
        // A failed query looks like an empty source.
        return SUCCEEDED(m_reader->Length(&total, &available)) ? total : 0;
    }
    HRESULT ReadBytes(LONGLONG position, LONG length, BYTE* buffer) override
    {
        // The reader's result goes back unchanged, so an S_FALSE also reaches the caller.
        return m_reader->SyncRead(position, length, buffer);
    }

private:
    ComPtr<IAsyncReader> m_reader;
};
