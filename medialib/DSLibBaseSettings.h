// One opaque settings block (a size word, the GUID naming the payload, the
// payload) and the translation between a caller's encoder record and an
// encoder filter's own configuration, which the adapters of particular
// encoders provide.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibEncoderConfig.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/win/Sync.h"

#include <vector>

class CDSLibBaseSettings : public CDSLibBaseObject {
public:
    // Offsets of the block: total size, payload GUID, payload.
    static constexpr std::size_t kSizeOffset = 0;
    static constexpr std::size_t kGuidOffset = 4;
    static constexpr std::size_t kHeaderSize = 20;

    explicit CDSLibBaseSettings(const char* name = "CDSLibBaseSettings");
    ~CDSLibBaseSettings() override = default;

    // E_POINTER for a null out-pointer.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    // Replaces the block with the header and a copy of the payload; the
    // GUID stays when none is given. E_POINTER, E_INVALIDARG for a length
    // of 0 or less.
    virtual HRESULT SetData(const void* payload, LONG length, const GUID* guid);
    virtual HRESULT GetDataSize(LONG* length);
    // Points into the block (null while there is none).
    virtual HRESULT GetData(BYTE** payload);
    virtual HRESULT GetGuid(GUID* guid);
    virtual HRESULT CheckPointer(const void* p);
    // The base translates nothing: E_NOINTERFACE.
    virtual HRESULT ReadFromFilter(DSLibEncoderConfig* record);
    virtual HRESULT WriteToFilter(const DSLibEncoderConfig* record);

    const std::vector<BYTE>& Block() const { return m_block; }

protected:
    CCriticalSection m_lock;

private:
    std::vector<BYTE> m_block;
    LONG m_length = 0;
    GUID m_guid = GUID_NULL;
};

// What both adapters hold: the graph and the encoder filter they configure.
class CDSLibEncoderSettingsAdapter : public CDSLibBaseSettings {
public:
    CDSLibEncoderSettingsAdapter(const char* name, IGraphBuilder* graph, IBaseFilter* encoder);

    // The index of the smallest table value not below value (the last
    // index when none is); the table ascends.
    static std::size_t SmallestNotBelow(const int32_t* table, std::size_t count, int32_t value);

protected:
    // E_POINTER without graph or encoder, else the query's result.
    template <class I>
    HRESULT Interface(REFIID iid, ComPtr<I>& out)
    {
        if (!m_graph || !m_encoder)
            return E_POINTER;
        return m_encoder.As(iid, out);
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IBaseFilter> m_encoder;
};
