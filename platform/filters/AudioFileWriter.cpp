/*
 * Keeps one output file from its opening until it takes its final name, while a derived container
 * supplies the bytes. Open prepares the result file, resets the counters and lets Begin start the
 * container; data then goes through Put, which remembers the first refused write and which PutAt
 * uses too. Finish has the container complete the file, closes it and commits the name only if
 * nothing failed. Put, PutAt and Seek use m_file unchecked, so they need an open file.
 */
#include "platform/filters/AudioFileWriter.h"

#include "platform/dshow/DShowGuids.h"
#include "platform/win/ErrorText.h"
#include "platform/win/FileIo.h"
#include "platform/win/WinErrors.h"

#include <algorithm>
#include <cerrno>

void MediaTags::Set(const std::string& name, const std::string& value)
{
    // Names are compared exactly, so "Title" and "title" would be two tags.
    auto it = std::find_if(m_tags.begin(), m_tags.end(), [&](const auto& tag) { return tag.first == name; });
    if (it != m_tags.end())
        it->second = value;
    else
        m_tags.emplace_back(name, value);
}

AudioFileWriter::~AudioFileWriter()
{
    // Only the handle is closed here: Complete belongs to the derived class, which is already
    // destroyed at this point.
    if (m_file)
        std::fclose(m_file);
}

HRESULT AudioFileWriter::Open(const std::string& path, const AM_MEDIA_TYPE& mt, const MediaTags& tags)
{
    if (m_file)
        return S_FALSE;
    // The result file is made empty: opened without truncating it, so that
    // the file system does not take the close for a replaced file's and
    // write it out there and then (ext4's allocation on close), which would
    // hold up the next track of a rip.
    m_file = SUCCEEDED(m_result.Open(path)) ? std::fopen(m_result.Path().c_str(), "r+b") : nullptr;
    if (!m_file) {
        // Read before Discard, whose own calls could change errno.
        const int error = errno;
        m_result.Discard();
        return HRESULT_FROM_WIN32(error == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    }
    // Reset before Begin, so that whatever the container puts there is counted.
    m_written = 0;
    m_writeBehind = WriteBehind();
    m_failure = S_OK;
    HRESULT hr = Begin(mt, tags);
    if (FAILED(hr)) {
        std::fclose(m_file);
        m_file = nullptr;
        m_result.Discard();
    }
    return hr;
}

HRESULT AudioFileWriter::EndOfStream(bool)
{
    return m_file && std::fflush(m_file) != 0 ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : S_OK;
}

HRESULT AudioFileWriter::Finish(bool sync)
{
    if (!m_file)
        return S_FALSE;
    // Synced, the file is on the disk before it counts as written.
    HRESULT hr = FAILED(m_failure) ? m_failure : Complete();
    const bool closed = sync ? SyncAndClose(m_file) : std::fclose(m_file) == 0;
    // Closing flushes the buffer and can fail by itself; an earlier error is kept.
    if (!closed && SUCCEEDED(hr))
        hr = HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    m_file = nullptr;
    if (SUCCEEDED(hr))
        hr = sync ? m_result.CommitSynced() : m_result.Commit(false);
    m_result.Discard();
    return hr;
}

bool AudioFileWriter::Discard()
{
    if (!m_file)
        return false;
    std::fclose(m_file);
    m_file = nullptr;
    m_result.Discard();
    return true;
}

HRESULT AudioFileWriter::Put(const void* data, std::size_t size)
{
    if (size && std::fwrite(data, 1, size, m_file) != size) {
        const HRESULT hr = errno ? HResultFromErrno(errno) : HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
        // Finish returns this first failure even if the caller ignored the result of the write.
        if (SUCCEEDED(m_failure))
            m_failure = hr;
        return hr;
    }
    // PutAt also ends up here: patching 4 bytes at offset 40 of a 1000-byte file leaves the
    // position at 44, and the length must stay 1000.
    m_written = std::max<LONGLONG>(m_written, std::ftell(m_file));
    m_writeBehind.Wrote(::fileno(m_file), m_written);
    return S_OK;
}

HRESULT AudioFileWriter::PutAt(LONGLONG offset, const void* data, std::size_t size)
{
    if (Seek(offset, SEEK_SET) < 0)
        return HRESULT_FROM_WIN32(ERROR_WRITE_FAULT);
    HRESULT hr = Put(data, size);
    // Done even after a failed write, so that the next Put appends.
    return Seek(0, SEEK_END) < 0 ? HRESULT_FROM_WIN32(ERROR_WRITE_FAULT) : hr;
}

LONGLONG AudioFileWriter::Seek(LONGLONG offset, int whence)
{
    return std::fseek(m_file, long(offset), whence) == 0 ? std::ftell(m_file) : -1;
}

const WAVEFORMATEX* WaveFormatOf(const AM_MEDIA_TYPE& mt)
{
    bool wave = mt.majortype == MEDIATYPE_Audio && mt.formattype == FORMAT_WaveFormatEx && mt.pbFormat &&
                mt.cbFormat >= sizeof(WAVEFORMATEX);
    return wave ? reinterpret_cast<const WAVEFORMATEX*>(mt.pbFormat) : nullptr;
}
