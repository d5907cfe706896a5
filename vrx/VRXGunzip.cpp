/*
 * Unpacks a gzip file block by block into an atomic output file, and commits that file only when
 * the whole stream was read without error and stayed within maxBytes.
 */
#include "platform/win/AtomicFile.h"
#include "vrx/VRXFileTool.h"

#include <zlib.h>

int GunzipFile(const std::string& source, const std::string& target, ULONGLONG maxBytes)
{
    CAtomicFile out;
    if (FAILED(out.OpenNoted(target)))
        return GUNZIP_OPEN_FAILED;
    gzFile in = gzopen(source.c_str(), "rb");
    if (!in)
        return GUNZIP_OPEN_FAILED;
    char block[16384];
    int result = GUNZIP_OK;
    ULONGLONG written = 0;
    for (;;) {
        int n = gzread(in, block, sizeof(block));
        written += n > 0 ? static_cast<ULONGLONG>(n) : 0;
        // The size test comes before the write: a total of exactly maxBytes passes, and one byte
        // more fails without writing that block.
        if (n < 0 || written > maxBytes || (n > 0 && !out.Write(block, static_cast<size_t>(n)))) {
            result = GUNZIP_READ_FAILED;
            break;
        }
        if (n == 0)
            break;
    }
    // A truncated gzip stream reads as a short end: zlib reports it here.
    int err = Z_OK;
    // The error state must be read before gzclose, which frees it.
    gzerror(in, &err);
    if (result == GUNZIP_OK && err != Z_OK && err != Z_STREAM_END)
        result = GUNZIP_READ_FAILED;
    gzclose(in);
    if (result == GUNZIP_OK && FAILED(out.Commit()))
        result = GUNZIP_OPEN_FAILED;
    return result;
}
