// A file whose operations never fail loudly: each one keeps the most recent
// error in the object and returns a neutral result, so a file can be written
// in a few steps and checked afterwards. A file opened for creation is
// written to a temporary file that replaces the target when it is closed,
// and only when every write succeeded: a failed save keeps the old file.
#pragma once

#include "platform/win/AtomicFile.h"
#include "platform/win/WinTypes.h"

#include <optional>
#include <string>

// The record of a failed file operation (the file exception's cause and
// the system error).
struct CVRXFileError {
    enum Cause {
        none = 0, genericException = 1, fileNotFound = 2, badPath = 3, tooManyOpenFiles = 4, accessDenied = 5,
        invalidFile = 6, badSeek = 9, hardIO = 10, diskFull = 13, endOfFile = 14,
    };
    int cause = none;
    int osError = 0;
    std::string fileName;
};

class CVRXSafeFile {
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000, modeWrite = 0x0001, modeReadWrite = 0x0002, shareDenyNone = 0x0040,
        modeCreate = 0x1000, modeNoTruncate = 0x2000, typeBinary = 0x8000,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    CVRXSafeFile() = default;
    virtual ~CVRXSafeFile();
    CVRXSafeFile(const CVRXSafeFile&) = delete;
    CVRXSafeFile& operator=(const CVRXSafeFile&) = delete;

    virtual BOOL Open(const std::string& path, UINT flags, CVRXFileError* error = nullptr);
    virtual LONGLONG Seek(LONGLONG offset, UINT from);
    virtual UINT Read(void* buffer, UINT count);
    virtual void Write(const void* buffer, UINT count);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual ULONGLONG GetPosition();

    bool IsOpen() const { return m_fd >= 0; }
    // The last error kept, or null; a success does not clear it.
    const CVRXFileError* GetKeptError() const { return m_error ? &*m_error : nullptr; }

private:
    void Keep(int cause, int osError);
    void CloseDescriptor(bool commit);

    int m_fd = -1;
    std::string m_path;
    CAtomicFile m_replace; // open while a created file is written
    bool m_writeFailed = false;
    std::optional<CVRXFileError> m_error;
};
