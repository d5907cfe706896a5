// The output pins a source ends in, by stream kind: each record keeps the
// pin, the media types it offers, the one to prefer and whether the stream
// is to be used.
#pragma once

#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/MediaType.h"
#include "platform/win/Sync.h"

#include <mutex>
#include <string>
#include <vector>

// One pin's offered media types, its stream kind and the preferred type.
class CDSLibConnectionFormats {
public:
    CDSLibConnectionFormats() = default;
    CDSLibConnectionFormats(const CDSLibConnectionFormats& other);
    CDSLibConnectionFormats& operator=(const CDSLibConnectionFormats& other);
    virtual ~CDSLibConnectionFormats() = default;

    // E_POINTER for a null pin, S_FALSE for an input pin, E_FAIL when the
    // pin offers no type; the record is emptied first in every case.
    virtual HRESULT SetPin(IPin* pin);
    int GetKind();
    // Owned by the record; null when it holds no type.
    const AM_MEDIA_TYPE* GetPreferredType();

protected:
    void ResetFormats();

private:
    struct PreferredVideoFormat {
        GUID subtype;
        GUID formatType;
        std::string name;
    };
    void ChoosePreferred();

    std::vector<CMediaType> m_types;
    CCriticalSection m_lock;
    int m_preferred = 0;
    int m_kind = -1;
    std::vector<PreferredVideoFormat> m_preferredVideo;
};

// A connection record: the pin itself (one reference) with its formats.
class CDSLibCnPin : public CDSLibConnectionFormats {
public:
    CDSLibCnPin() = default;
    CDSLibCnPin(const CDSLibCnPin& other) = default;
    CDSLibCnPin& operator=(const CDSLibCnPin& other) = default;
    ~CDSLibCnPin() override { Reset(); }

    HRESULT SetFromPin(IPin* pin, int streamNumber);
    // 1 when no pin is held, else 0 with the flag stored.
    int SetEnabled(bool enabled);
    void Reset();

    IPin* Pin() const { return m_pin.Get(); }
    bool Enabled() const { return m_enabled; }
    int StreamNumber() const { return m_streamNumber; }

private:
    ComPtr<IPin> m_pin;
    bool m_enabled = true;
    int m_streamNumber = -1;
};

// The pins of a source as its users see them. The n-th pin of a kind is
// counted among the records of that kind, in list order; kinds other than
// 0 to 3 find nothing.
struct IDSLibCnManager {
    // No reference added; null when there is no such record.
    virtual IPin* GetPin(int kind, int n) = 0;
    virtual const AM_MEDIA_TYPE* GetPinPreferredType(int kind, int n) = 0;
    // 0 when there is no such record.
    virtual BYTE IsPinEnabled(int kind, int n) = 0;
    // -1 counts every record; another kind outside 0 to 3 gives 0.
    virtual int GetPinCount(int kind) = 0;
    virtual ~IDSLibCnManager() = default;
};

class CDSLibCnManager : public IDSLibCnManager {
public:
    IPin* GetPin(int kind, int n) override;
    const AM_MEDIA_TYPE* GetPinPreferredType(int kind, int n) override;
    BYTE IsPinEnabled(int kind, int n) override;
    int GetPinCount(int kind) override;
    ~CDSLibCnManager() override { ClearPins(); }

    // Appends a copy of the record.
    HRESULT AddPin(const CDSLibCnPin& pin);
    // 1 for an empty list or a kind outside 0 to 3; 0 when there is no such record.
    int SetPinEnabled(int kind, bool enabled, int n);
    void ClearPins();

private:
    CDSLibCnPin* Find(int kind, int n);

    std::vector<CDSLibCnPin> m_pins;
    CCriticalSection m_lock;
};
