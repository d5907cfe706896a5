// Fails one of the two steps that make an atomic save last while it lives:
// the sync of the written file or its rename onto the target, as a broken
// disk would. A save through the atomic writer then reports the failure
// and leaves the target as it was.
#pragma once

#include "support/FailingRename.h"
#include "support/FailingSync.h"

#include <memory>

class FailingCommit {
public:
    enum Step { Sync, Rename };
    static constexpr Step kSteps[] = {Sync, Rename};

    explicit FailingCommit(Step step)
    {
        if (step == Sync)
            m_sync = std::make_unique<FailingSync>();
        else
            m_rename = std::make_unique<FailingRename>();
    }

    int Attempts() const { return m_sync ? FailingSync::Attempts() : FailingRename::Attempts(); }
    static const char* Name(Step step) { return step == Sync ? "failed sync" : "failed rename"; }

private:
    std::unique_ptr<FailingSync> m_sync;
    std::unique_ptr<FailingRename> m_rename;
};
