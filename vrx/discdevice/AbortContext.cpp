/*
 * Keeps at most one running library call, grabber or tree, within reach of Abort; a second one is
 * refused until Leave.
 */
#include "vrx/discdevice/AbortContext.h"

#include "vrx/discdevice/BurnerGrabber.h"
#include "vrx/discdevice/FileTree.h"

namespace Dravix {

bool AbortContext::EnterGrabber(BurnerGrabber* grabber) {
    CAutoLock lock(m_lock);
    if (m_grabber || m_tree) return false;
    m_grabber = grabber;
    return true;
}

bool AbortContext::EnterTree(FileTree* tree) {
    CAutoLock lock(m_lock);
    if (m_grabber || m_tree) return false;
    m_tree = tree;
    return true;
}

void AbortContext::Leave() {
    CAutoLock lock(m_lock);
    m_grabber = nullptr;
    m_tree = nullptr;
}

HRESULT AbortContext::Abort() {
    // Set before waiting for the lock, so the cancellation counts even when nothing is registered
    // and S_FALSE is returned.
    m_cancel = true;
    CAutoLock lock(m_lock);
    if (BurnerGrabber* g = m_grabber) return g->Abort() ? S_OK : E_FAIL;
    if (FileTree* t = m_tree) return t->Abort() ? S_OK : E_FAIL;
    return S_FALSE;
}

}  // namespace Dravix
