#include "vrx/discdevice/BurnerGrabberEx.h"

#include "platform/ui/Messages.h"
#include "platform/win/StringTable.h"
#include "vrx/VRXTrace.h"
#include "vrx/discdevice/Devices.h"
#include "vrx/discdevice/UiQuestion.h"

#include <mutex>

namespace Dravix {

namespace {

constexpr HRESULT kCancelled = 0x41306;

const bool kStrings = (RegisterStringTable({
    {30020, "¿Borrar contenido insertado en el CD/DVD?"},
    {30066, "No hay disco insertado.\nPor favor, insertar un disco y pulsar intentar de nuevo, ó pulsar cancelar."},
    {IDS_DISC_CANNOT_BE_ERASED, "El disco no se puede borrar.\nPor favor, insertar uno virgen o borrable y pulsar intentar de nuevo"},
}), true);

std::mutex g_boxMutex;
DiscMessageBox g_box;

}  // namespace

void SetDiscMessageBox(DiscMessageBox box) {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    g_box = std::move(box);
}

// On the UI thread; IDCANCEL when the task is cancelled or its run abandoned
// before the answer comes.
int BurnerGrabberEx::ShowMessage(UINT id, UINT type) const {
    DiscMessageBox box;
    {
        std::lock_guard<std::mutex> lock(g_boxMutex);
        box = g_box;
    }
    if (!box) return IDCANCEL;
    return AskOnUiThread([box, id, type] { return box(id, type); }, m_pAbortContext);
}

HRESULT BurnerGrabberEx::Init(const DeviceAddress& address) {
    (void)kStrings;
    if (!m_pOwner) return BurnerGrabber::Init(address);
    // The list before the grabber's lock, in the lock order.
    std::vector<DeviceInfo> all;
    m_pOwner->GetDevices(all, 0);
    CAutoLock lock(GetLock());
    for (const DeviceInfo& info : all) {
        if (info.HasAddress(address)) {
            m_info = info;
            return S_OK;
        }
    }
    return BurnerGrabber::Init(address);
}

int BurnerGrabberEx::Release() {
    if (m_pOwner) return m_pOwner->ReleaseGrabber(this);
    int left = --m_nRefCount;
    if (left == 0) delete this;
    return left;
}

bool BurnerGrabberEx::IsDiscEmpty() {
    // A DVD-RAM's files cannot be listed without mounting it; every medium is
    // judged by its next writable track.
    CAutoLock lock(GetLock());
    DRAVIX_TRACK_INFO info{};
    return GetTrackInfo(255, reinterpret_cast<BYTE*>(&info)) && info.startAddress == 0;
}

// The asking step: it always ends EnsureBlankDisc. Without asking the disc
// is taken as it is; an agreed question leaves the erase to a second call.
HRESULT BurnerGrabberEx::AskErase(bool askUser, bool* userAgreed) {
    if (!askUser) return 0;
    if (ShowMessage(30020, kMbOkCancel | kMbIconQuestion) != IDOK) return kCancelled;
    if (userAgreed) *userAgreed = true;
    return 0;
}

// A failed erase is a failure with the library's error, not a cancellation,
// unless the task was cancelled.
HRESULT BurnerGrabberEx::EraseFailed() {
    if (m_pAbortContext && m_pAbortContext->IsCancelled()) return kCancelled;
    theTrace.Trace(0xFFFFFFFF, "Dravix Error: '%s'\n", FormatErrorLine().c_str());
    return E_FAIL;
}

// The drive's state under the grabber's lock; a question is left to the
// caller, which asks without the lock and looks again.
BurnerGrabberEx::Check BurnerGrabberEx::CheckDisc(bool eraseUnasked, bool eraseFinalised9) {
    CAutoLock lock(GetLock());
    if (m_pAbortContext && m_pAbortContext->IsCancelled()) return {Step::Done, kCancelled};
    if (!TestUnitReady()) return {Step::AskInsertDisc};
    DRAVIX_DISC_INFO disc{};
    if (!GetDiscInfo(reinterpret_cast<BYTE*>(&disc)))
        return {Step::Done, ReportError(theTrace, ".\\DravixEx.cpp", 741, E_FAIL)};
    const int media = disc.mediaType, status = disc.status;
    if (media == 9 && status == 2) {
        if (!eraseUnasked) return {Step::AskErase};
        if (!eraseFinalised9) return {Step::Done, 0};
    } else if (media == 8) {
        if (status == 0) return {Step::Done, 0};
        if (!eraseUnasked) return {Step::AskErase};
    }
    if (status == 0 || status == 3) return {Step::Done, 0};
    if (disc.erasable) {
        if (!eraseUnasked) return {Step::AskErase};
        return {Step::Done, Erase(1) ? 0 : EraseFailed()};
    }
    return {Step::AskOtherDisc};
}

HRESULT BurnerGrabberEx::EnsureBlankDisc(bool askUser, bool eraseUnasked, bool* userAgreed, bool quickErase,
                                         bool eraseFinalised9) {
    if (userAgreed) *userAgreed = false;
    if (!quickErase) {
        CAutoLock lock(GetLock());
        return Erase(0) ? 0 : EraseFailed();
    }
    for (;;) {
        Check check = CheckDisc(eraseUnasked, eraseFinalised9);
        switch (check.step) {
        case Step::Done: return check.hr;
        case Step::AskErase: return AskErase(askUser, userAgreed);
        case Step::AskInsertDisc:
            if (ShowMessage(30066, kMbRetryCancel | kMbIconExclamation) == IDCANCEL) return kCancelled;
            break;
        case Step::AskOtherDisc:
            if (ShowMessage(30100, kMbRetryCancel | kMbIconExclamation) == IDCANCEL) return kCancelled;
            break;
        }
    }
}

GrabberHolder::~GrabberHolder() {
    if (!m_pGrabber) return;
    if (m_bReplacedContext) m_pGrabber->SetAbortContext(m_pSavedContext);
    if (m_pReceiver) m_pGrabber->DetachReceiver(m_pReceiver);
    m_pGrabber->Release();
}

void GrabberHolder::Attach(BurnerGrabberEx* grabber, CallbackObject* receiver, AbortContext* context) {
    if (m_pGrabber || !grabber) return;
    m_pGrabber = grabber;
    grabber->AddRef();
    if (context) {
        m_pSavedContext = grabber->GetAbortContext();
        grabber->SetAbortContext(context);
        m_bReplacedContext = true;
    }
    m_pReceiver = receiver;
    if (receiver) grabber->AttachReceiver(receiver);
}

}  // namespace Dravix
