/*
 * Keeps one table of message texts by HRESULT, filled with common system codes and extended by
 * registration, and maps errno values to HRESULTs that can be looked up in it. Lookup and
 * registration share the table under its mutex; the errno mapping touches no shared state.
 */
#include "platform/win/ErrorText.h"

#include <cerrno>
#include <map>
#include <mutex>

namespace {

struct Texts {
    std::mutex mutex;
    std::map<HRESULT, std::string> byCode{
        {E_NOTIMPL, "Not implemented"},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_ABORT, "Operation aborted"},
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_ACCESSDENIED, "Access is denied."},
        {E_HANDLE, "The handle is invalid."},
        {E_OUTOFMEMORY, "Not enough storage is available to complete this operation."},
        {E_INVALIDARG, "The parameter is incorrect."},
        {HRESULT_FROM_WIN32(2), "The system cannot find the file specified."},
        {HRESULT_FROM_WIN32(3), "The system cannot find the path specified."},
        {HRESULT_FROM_WIN32(32), "The process cannot access the file because it is being used by another process."},
        {HRESULT_FROM_WIN32(80), "The file exists."},
        {HRESULT_FROM_WIN32(112), "There is not enough space on the disk."},
        {HRESULT_FROM_WIN32(183), "Cannot create a file when that file already exists."},
        {HRESULT_FROM_WIN32(206), "The filename or extension is too long."},
        {HRESULT_FROM_WIN32(1460), "This operation returned because the timeout period expired."},
    };
};

// Built on first use, so a registration made while static objects are still being constructed
// finds a ready table.
Texts& texts()
{
    static Texts t;
    return t;
}

} // namespace

// Returns a copy made under the lock, so a later registration cannot change the caller's text.
std::string GetSystemErrorText(HRESULT hr)
{
    Texts& t = texts();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.byCode.find(hr);
    return it == t.byCode.end() ? std::string() : it->second;
}

// Replaces a text the code already has; a null text is stored as empty, which reads like an
// unknown code.
void RegisterErrorText(HRESULT hr, const char* text)
{
    Texts& t = texts();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.byCode[hr] = text ? text : "";
}

HRESULT HResultFromErrno(int error)
{
    switch (error) {
    case 0: return S_OK;
    case ENOENT: return HRESULT_FROM_WIN32(2);
    case ENOTDIR: return HRESULT_FROM_WIN32(3);
    case EACCES:
    case EPERM:
    case EROFS: return E_ACCESSDENIED;
    case EBUSY: return HRESULT_FROM_WIN32(32);
    // Gives 183, not the 80 that the table also holds, so comparisons with this result must use
    // 183.
    case EEXIST: return HRESULT_FROM_WIN32(183);
    case ENOSPC: return HRESULT_FROM_WIN32(112);
    case ENAMETOOLONG: return HRESULT_FROM_WIN32(206);
    case ETIMEDOUT: return HRESULT_FROM_WIN32(1460);
    case ENOMEM: return E_OUTOFMEMORY;
    case EINVAL: return E_INVALIDARG;
    default: return E_FAIL;
    }
}
