// Lists the PCM-style output formats (WAVEFORMATEX) that an encoder's
// output pin offers and chooses one of them by reconnecting the pin.
#pragma once

#include "medialib/DSLibBaseObject.h"
#include "medialib/DSLibGraph.h"
#include "platform/com/ComPtr.h"
#include "platform/win/Sync.h"

#include <vector>

// {F9580538-A331-4AFE-98DB-1C383B0DB2BF}
constexpr IID IID_IDSLibAudioFormatSelector =
    {0xF9580538, 0xA331, 0x4AFE, {0x98, 0xDB, 0x1C, 0x38, 0x3B, 0x0D, 0xB2, 0xBF}};
// {C2BEC4B8-18CA-4D47-BFC0-F0D13EA6FD1D}: the pin's stream configuration.
constexpr IID IID_IDSLibPinStreamConfig =
    {0xC2BEC4B8, 0x18CA, 0x4D47, {0xBF, 0xC0, 0xF0, 0xD1, 0x3E, 0xA6, 0xFD, 0x1D}};

struct IDSLibAudioFormatSelector : IUnknown {
    // E_INVALIDARG without a pin; the type enumeration's failure.
    virtual HRESULT Refresh() = 0;
    virtual HRESULT GetCount(LONG* count) = 0;
    // Copies the 18 bytes; E_POINTER also without a pin, E_FAIL outside the list.
    virtual HRESULT GetFormat(LONG index, WAVEFORMATEX* format) = 0;
    // Reconnects the pin to its peer through intelligent connection; S_FALSE
    // when done. E_FAIL outside the list or when no offered type matches.
    virtual HRESULT SetFormat(LONG index) = 0;
    // -1 when none was chosen.
    virtual HRESULT GetCurrent(LONG* index) = 0;
};

class CDSLibAudioFormatSelector : public CDSLibBaseObject, public IDSLibAudioFormatSelector {
public:
    CDSLibAudioFormatSelector(IUnknown* outer, HRESULT* hr, CDSLibBaseManager* graph);
    ~CDSLibAudioFormatSelector() override = default;

    // Its own interface; the pin's stream configuration (E_POINTER without
    // a pin); IUnknown; otherwise E_NOINTERFACE.
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;
    HRESULT QueryInterface(REFIID iid, void** out) override { return GetOwner()->QueryInterface(iid, out); }
    ULONG AddRef() override { return GetOwner()->AddRef(); }
    ULONG Release() override { return GetOwner()->Release(); }

    HRESULT Refresh() override;
    HRESULT GetCount(LONG* count) override;
    HRESULT GetFormat(LONG index, WAVEFORMATEX* format) override;
    HRESULT SetFormat(LONG index) override;
    HRESULT GetCurrent(LONG* index) override;

    // An output pin is used as it is, an input pin's connected output pin
    // instead; null (or a pin whose direction cannot be read) detaches.
    void AttachPin(IPin* pin);
    IPin* GetPin() const { return m_pin.Get(); }

private:
    // Visits the pin's audio types with a WAVEFORMATEX block; stops when
    // visit returns true.
    template <class Visit>
    HRESULT ForEachWaveType(Visit visit);
    HRESULT Reconnect();

    CCriticalSection m_lock;
    CDSLibBaseManager* m_graph;
    ComPtr<IPin> m_pin;
    std::vector<WAVEFORMATEX> m_formats;
    LONG m_current = -1;
};
