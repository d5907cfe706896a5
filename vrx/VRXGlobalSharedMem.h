// The program's shared block: the trace-file counter and the arguments of
// the newest start.
#pragma once

#include "vrx/VRXSharedMemBase.h"

#include <string>

// Layout of the block, little-endian, 1304 bytes.
struct GlobalSharedBlock {
    DWORD dwTraceFileCounter;
    char szArgs[5][260];
};
static_assert(sizeof(GlobalSharedBlock) == 1304);

class CVRXGlobalSharedMem : public CVRXSharedMemBase {
public:
    static constexpr int kArgCount = 5;
    static constexpr size_t kArgSize = 260;

    // Named "<program file name, lower case>_VRX_MMF_SMEM_GLOBAL"; maps at once.
    CVRXGlobalSharedMem();
    // A block of another name (tests).
    explicit CVRXGlobalSharedMem(const std::string& name);

    void ClearArguments();
    void SetArgument(int index, const std::string& text);
    std::string GetArgument(int index) const;
    // The trace-file counter at offset 0, or null when not mapped.
    volatile DWORD* TraceFileCounter() const;

    static std::string DefaultName();

private:
    GlobalSharedBlock* Block() const { return reinterpret_cast<GlobalSharedBlock*>(m_pView); }
};

extern CVRXGlobalSharedMem theGlobalSharedMem;
