// Shared, reference-counted drive handles of the drive list, and the holder
// through which their users take and give them back.
#pragma once

#include "vrx/discdevice/BurnerGrabber.h"

#include <atomic>
#include <functional>

namespace Dravix {

// Message-box types of the disc questions (Windows values).
constexpr UINT kMbOkCancel = 0x1, kMbRetryCancel = 0x5, kMbIconQuestion = 0x20, kMbIconExclamation = 0x30;

// Shows the string-table message id with a message-box type and returns the
// button. The application installs the framework's message box; without one
// every question is answered IDCANCEL.
using DiscMessageBox = std::function<int(UINT id, UINT type)>;
void SetDiscMessageBox(DiscMessageBox box);

class BurnerGrabberEx : public BurnerGrabber {
public:
    BurnerGrabberEx() : BurnerGrabber(nullptr, nullptr) {}

    HRESULT Init(const DeviceAddress& address) override;
    int AddRef() { return ++m_nRefCount; }
    // At 0 the grabber leaves the drive list's cache and is deleted.
    int Release();
    int GetRefCount() const { return m_nRefCount; }

    bool IsDiscEmpty();
    // 0 to go on, 0x41306 when cancelled, E_FAIL.
    HRESULT EnsureBlankDisc(bool askUser, bool eraseUnasked, bool* userAgreed, bool quickErase, bool eraseFinalised9);

private:
    HRESULT AskErase(bool askUser, bool* userAgreed);
    HRESULT EraseFailed();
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
