// The DVD-VR source ("VXMvrSource.ax"): loads a DVD-VR recording given
// by its VR_MANGR.IFO or a folder holding one (names in any case); it
// offers no output pins.
#include "platform/com/HandOut.h"
#include "platform/com/TaskMemory.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/DShowErrors.h"
#include "platform/filters/FileSourceModules.h"
#include "platform/filters/ModuleServer.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

// Takes its text by value and changes that copy, so a caller's file name keeps its own case.
std::string Upper(std::string text)
{
    // The unsigned char parameter matters: toupper is undefined for negative values, which a plain
    // char holds for bytes above 0x7F where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The recording's manager file: the path itself, or the folder's entry.
bool FindManager(const fs::path& path)
{
    // The error_code overloads keep a missing or unreadable path from throwing: is_regular_file is
    // then false, the iterator becomes the end one and the result is false.
    std::error_code ec;
    if (fs::is_regular_file(path, ec))
        return Upper(path.filename().string()) == "VR_MANGR.IFO";
    // Looks at the folder's direct entries only: with rec/sub/VR_MANGR.IFO, the path rec/sub is
    // accepted and rec is not.
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && Upper(it->path().filename().string()) == "VR_MANGR.IFO")
            return true;
    return false;
}

class CVxMvrSource : public CBaseFilter, public IFileSourceFilter {
public:
    CVxMvrSource() : CBaseFilter(CLSID_VxMvrSource) {}
    DECLARE_IUNKNOWN

    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), out);
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }

    // The file is looked for before the name is stored, so a refused path leaves the name of an
    // earlier successful Load in place. The media type argument is ignored.
    HRESULT Load(const WCHAR* fileName, const AM_MEDIA_TYPE*) override
    {
        if (!fileName)
            return E_POINTER;
        CAutoLock lock(m_lock);
        if (!FindManager(ToNarrowText(fileName)))
            return VFW_E_INVALID_FILE_FORMAT;
        // Keeps the path as the caller gave it: after loading a folder, GetCurFile returns the
        // folder and not the manager file in it.
        m_fileName.assign(fileName, WideLength(fileName));
        return S_OK;
    }

    HRESULT GetCurFile(WCHAR** fileName, AM_MEDIA_TYPE* mt) override
    {
        if (!fileName)
            return E_POINTER;
        CAutoLock lock(m_lock);
        *fileName = nullptr;
        // An empty name means no Load has succeeded yet; the caller's pointer is already null by
        // then.
        if (m_fileName.empty())
            return E_FAIL;
        HRESULT hr = HandOutWideText(m_fileName, fileName);
        // The optional type is filled only once the name has been handed out, and with zeros,
        // since Load keeps no type.
        if (SUCCEEDED(hr) && mt)
            *mt = AM_MEDIA_TYPE{};
        return hr;
    }

private:
    WideString m_fileName;
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_VxMvrSource)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CVxMvrSource>(), iid, out);
}

bool MayUnload()
{
    return true;
}

} // namespace module
