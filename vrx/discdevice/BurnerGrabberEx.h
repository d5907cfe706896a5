// Shared, reference-counted drive handles of the drive list, and the holder
// through which their users take and give them back.
#pragma once

#include "vrx/discdevice/BurnerGrabber.h"

#include <atomic>
#include <functional>

// A disc that can be neither written nor erased.
constexpr UINT IDS_DISC_CANNOT_BE_ERASED = 30100;

namespace Dravix {

// Message-box types of the disc questions (Windows values).
constexpr UINT kMbOkCancel = 0x1, kMbRetryCancel = 0x5, kMbIconQuestion = 0x20, kMbIconExclamation = 0x30;

// Shows the string-table message id with a message-box type and returns the
// button; runs on the UI thread. The application installs the framework's
// message box; without one every question is answered IDCANCEL.
using DiscMessageBox = std::function<int(UINT id, UINT type)>;
void SetDiscMessageBox(DiscMessageBox box);

class Devices;

class BurnerGrabberEx : public BurnerGrabber {
public:
    // owner: the drive list whose cache holds the grabber, or none.
    explicit BurnerGrabberEx(Devices* owner = nullptr) : BurnerGrabber(nullptr, nullptr), m_pOwner(owner) {}

    HRESULT Init(const DeviceAddress& address) override;
    // Under the owner's list lock (GetGrabber), so a count never rises from 0.
    int AddRef() { return ++m_nRefCount; }
    // At 0 the grabber leaves the owner's cache and is deleted.
    int Release();
    int GetRefCount() const { return m_nRefCount; }

    bool IsDiscEmpty();
    // 0 to go on, 0x41306 when cancelled, E_FAIL.
    HRESULT EnsureBlankDisc(bool askUser, bool eraseUnasked, bool* userAgreed, bool quickErase, bool eraseFinalised9);

private:
    friend class Devices;
    // What one look at the drive, under the grabber's lock, decided.
    enum class Step { Done, AskErase, AskInsertDisc, AskOtherDisc };
    struct Check {
        Step step;
        HRESULT hr = 0;
    };
    Check CheckDisc(bool eraseUnasked, bool eraseFinalised9);
    HRESULT AskErase(bool askUser, bool* userAgreed);
    HRESULT EraseFailed();
    int ShowMessage(UINT id, UINT type) const;

    Devices* const m_pOwner;
    std::atomic<int> m_nRefCount{0};
};

class GrabberHolder {
public:
    GrabberHolder() = default;
    ~GrabberHolder();
    GrabberHolder(const GrabberHolder&) = delete;
    GrabberHolder& operator=(const GrabberHolder&) = delete;

    void Attach(BurnerGrabberEx* grabber, CallbackObject* receiver, AbortContext* context);
    BurnerGrabberEx* Get() const { return m_pGrabber; }
    BurnerGrabberEx* operator->() const { return m_pGrabber; }
    explicit operator bool() const { return m_pGrabber != nullptr; }

private:
    BurnerGrabberEx* m_pGrabber = nullptr;
    CallbackObject* m_pReceiver = nullptr;
    AbortContext* m_pSavedContext = nullptr;
    bool m_bReplacedContext = false;
};

}  // namespace Dravix
