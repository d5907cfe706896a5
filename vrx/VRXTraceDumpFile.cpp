/*
 * Sends trace text to standard error, cutting text over 1000 bytes into newline-ended pieces, with
 * a process-wide atomic flag that gates WriteInstalled but not Write.
 */
#include "vrx/VRXTraceDumpFile.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<bool> g_installed{false};
constexpr size_t kPiece = 1000;
}

std::string CFileTrace::Chunk(const char* text)
{
    if (!text)
        return "########## EMPTY STRING ##########\n";
    std::string out;
    const char* p = text;
    size_t left = std::strlen(p);
    // Text of up to 1000 bytes skips this loop and goes out unchanged, with no newline added. 2500
    // bytes without line breaks become 1000, 1000 and 500, the first two ended by a newline.
    while (left > kPiece) {
        while (left > 0 && *p == '\r') {
            ++p;
            --left;
        }
        size_t n = 0;
        while (n < left && n < kPiece && p[n] != '\r' && p[n] != '\n')
            ++n;
        out.append(p, n);
        out += '\n';
        p += n;
        left -= n;
        if (left > 0 && *p == '\n') {
            ++p;
            --left;
        }
    }
    out.append(p, left);
    return out;
}

void CFileTrace::Write(const char* text)
{
    std::string out = Chunk(text);
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

void CFileTrace::WriteInstalled(const char* text)
{
    if (g_installed)
        Write(text);
}

void InstallTraceDumpFile()
{
    g_installed = true;
}

void RemoveTraceDumpFile()
{
    g_installed = false;
}

bool IsTraceDumpFileInstalled()
{
    return g_installed;
}
