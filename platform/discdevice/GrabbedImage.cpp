/*
 * Copies a known number of bytes from a caller's read function into a result file, then commits
 * it. Each pass of the loop checks for an abort, reads, writes and reports progress, and the first
 * failure ends it. The file must be synced and closed before the commit gives it its name.
 */
#include "platform/discdevice/GrabbedImage.h"

#include "platform/win/FileIo.h"
#include "platform/win/ResultFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace GrabbedImage {

int Write(const std::string& path, int64_t total, int64_t chunk, const ReadChunk& read, const DravixEvents& events,
          const std::atomic<bool>& aborted, DravixResult& r) {
    CResultFile result;
    FILE* out = SUCCEEDED(result.Open(path)) ? std::fopen(result.Path().c_str(), "wb") : nullptr;
    if (!out) return r.FailErrno(path);
    std::vector<char> buffer(static_cast<size_t>(chunk));
    int en = EN_SUCCESS;
    for (int64_t pos = 0; pos < total && en == EN_SUCCESS;) {
        int64_t got = 0;
        if (aborted) en = r.Fail(EN_USER_EXCEPTION, "the read was aborted");
        else if ((en = read(pos, buffer.data(), std::min(chunk, total - pos), got, r)) != EN_SUCCESS) break;
        else if (got <= 0) en = r.Fail(EN_FAILURE, "the disc ends before its last sector");
        else if (std::fwrite(buffer.data(), 1, size_t(got), out) != size_t(got)) en = r.FailErrno(path);
        pos += got;
        events.Progress(DRAVIX_EVENT_PROGRESS, pos, total);
    }
    // Closing runs even after a failure so that the stream is not leaked, but its error counts
    // only when nothing failed earlier, which keeps the first message.
    if (!SyncAndClose(out) && en == EN_SUCCESS) en = r.FailErrno(path);
    if (en == EN_SUCCESS && FAILED(result.CommitSynced())) en = r.FailErrno(path);
    if (en != EN_SUCCESS) result.Discard();
    return en;
}

}  // namespace GrabbedImage
