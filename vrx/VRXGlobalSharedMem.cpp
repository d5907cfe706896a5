/*
 * Keeps a few short argument texts and a trace-file counter in a named shared-memory block that is
 * mapped on construction; without a mapping, writes do nothing and reads give an empty string or
 * null.
 */
#include "vrx/VRXGlobalSharedMem.h"

#include "vrx/VRXProgramName.h"

#include <algorithm>
#include <cstring>

CVRXGlobalSharedMem theGlobalSharedMem;

std::string CVRXGlobalSharedMem::DefaultName()
{
    return GetGlobalObjectName("_VRX_MMF_SMEM_GLOBAL");
}

CVRXGlobalSharedMem::CVRXGlobalSharedMem() : CVRXGlobalSharedMem(DefaultName()) {}

CVRXGlobalSharedMem::CVRXGlobalSharedMem(const std::string& name)
    : CVRXSharedMemBase(name, sizeof(GlobalSharedBlock))
{
    Map();
}

void CVRXGlobalSharedMem::ClearArguments()
{
    if (IsMapped())
        std::memset(Block()->szArgs, 0, sizeof(Block()->szArgs));
}

void CVRXGlobalSharedMem::SetArgument(int index, const std::string& text)
{
    if (!IsMapped() || index < 0 || index >= kArgCount)
        return;
    char* slot = Block()->szArgs[index];
    std::memset(slot, 0, kArgSize);
    // At most 260 bytes are copied and the last one is then zeroed, so a text of 300 characters
    // keeps its first 259.
    std::memcpy(slot, text.data(), std::min(text.size(), kArgSize));
    slot[kArgSize - 1] = 0;
}

std::string CVRXGlobalSharedMem::GetArgument(int index) const
{
    if (!IsMapped() || index < 0 || index >= kArgCount)
        return {};
    const char* slot = Block()->szArgs[index];
    // strnlen keeps the read inside the slot even if no terminating zero is found.
    return std::string(slot, ::strnlen(slot, kArgSize));
}

volatile DWORD* CVRXGlobalSharedMem::TraceFileCounter() const
{
    return IsMapped() ? &Block()->dwTraceFileCounter : nullptr;
}
