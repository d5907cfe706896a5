// The abort context of a task: the library call running for it (a grabber
// or a file tree) and whether the task was cancelled; and the scope that
// registers a call in it.
#pragma once

#include "platform/win/Sync.h"
#include "platform/win/WinTypes.h"
#include "vrx/VRXTaskManager.h"

#include <atomic>
#include <memory>

namespace Dravix {

class BurnerGrabber;
class FileTree;

class AbortContext {
public:
    bool EnterGrabber(BurnerGrabber* grabber);
    bool EnterTree(FileTree* tree);
    void Leave();
    HRESULT Abort();
    bool IsCancelled() const { return m_cancel; }
    BurnerGrabber* GetActiveGrabber() const { return m_grabber; }
    FileTree* GetActiveTree() const { return m_tree; }

    // The run of the task manager the task belongs to (set before the run starts).
    void SetRunControl(std::shared_ptr<const VRX::RunControl> run) { m_run = std::move(run); }
    // Set when the manager gave up on its worker: a question waiting for the
    // UI thread is then dropped. Null outside a run.
    const std::atomic<bool>* GetAbandonFlag() const { return m_run ? &m_run->abandoned : nullptr; }

private:
    std::atomic<bool> m_cancel{false};
    std::atomic<BurnerGrabber*> m_grabber{nullptr};
    std::atomic<FileTree*> m_tree{nullptr};
    std::shared_ptr<const VRX::RunControl> m_run;
    CCriticalSection m_lock;
};

// Registers a caller in an abort context for the length of a scope, when
// the context has nothing active.
class AbortScope {
public:
    AbortScope(AbortContext* context, BurnerGrabber* grabber)
        : m_context(context), m_entered(context && context->EnterGrabber(grabber)) {}
    AbortScope(AbortContext* context, FileTree* tree)
        : m_context(context), m_entered(context && context->EnterTree(tree)) {}
    ~AbortScope() { if (m_entered) m_context->Leave(); }
    AbortScope(const AbortScope&) = delete;
    AbortScope& operator=(const AbortScope&) = delete;

private:
    AbortContext* m_context;
    bool m_entered;
};

}  // namespace Dravix
