/*
 * Works out what kind of source a path names and can hand back the file that represents it.
 * ClassifySource sorts paths by what stat reports: folders are judged by the DVD file names in
 * them, regular files and block devices go on to ClassifyFile. That tries the name first, then the
 * disc libraries, and last the subtype offered by the file reader filter, so the costlier looks
 * happen only when the name settles nothing. ReplaceExtension stands apart and only edits a path
 * buffer.
 */
#include "medialib/DSLibSourceType.h"

#include "platform/com/ClassRegistry.h"
#include "platform/com/ComPtr.h"
#include "platform/dshow/DShowInterfaces.h"
#include "platform/dshow/MediaType.h"
#include "platform/dshow/PinList.h"
#include "platform/dshow/StockClasses.h"
#include "platform/win/FileIo.h"
#include "platform/win/WideText.h"

#include <algorithm>
#include <cctype>
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <cstdio>
#include <cstring>
#include <dvdread/dvd_reader.h>
#include <dvdread/ifo_read.h>
#include <filesystem>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text)
{
    // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
    // of non-ASCII names may have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

bool Readable(const fs::path& file)
{
    return IsReadableRegularFile(file.string());
}

// The entry of the folder whose name is the given one in any case.
std::optional<fs::path> FindNoCase(const fs::path& folder, const std::string& name)
{
    // The name must be passed in upper case, since only the folder's entries are converted before
    // comparing. With the error_code overloads an unreadable folder ends the search with nothing
    // found instead of throwing.
    std::error_code ec;
    fs::path exact = folder / name;
    if (fs::exists(exact, ec))
        return exact;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (Upper(it->path().filename().string()) == name)
            return it->path();
    return std::nullopt;
}

std::optional<fs::path> FindReadable(const fs::path& folder, const std::string& name)
{
    auto found = FindNoCase(folder, name);
    return found && Readable(*found) ? found : std::nullopt;
}

// The DVD-Video files of a folder: VIDEO_TS.IFO, else the first title file.
std::optional<fs::path> FindDvdFile(const fs::path& folder)
{
    if (auto found = FindReadable(folder, "VIDEO_TS.IFO"))
        return found;
    // Title 7 looks for VTS_07_0.IFO; the lowest number present wins.
    for (int title = 1; title <= 99; ++title) {
        char name[16];
        std::snprintf(name, sizeof(name), "VTS_%02d_0.IFO", title);
        if (auto found = FindReadable(folder, name))
            return found;
    }
    return std::nullopt;
}

struct Found {
    GUID type;
    std::string path;
};

std::optional<Found> ClassifyFolder(const fs::path& folder)
{
    if (auto found = FindReadable(folder, "VR_MANGR.IFO"))
        return Found{SOURCETYPE_DVDVR, found->string()};
    if (auto found = FindDvdFile(folder))
        return Found{SOURCETYPE_DVD, found->string()};
    // Lets the disc's root folder be given as well as its VIDEO_TS folder, whose files the check
    // above finds directly.
    if (auto sub = FindNoCase(folder, "VIDEO_TS"))
        if (auto found = FindDvdFile(*sub))
            return Found{SOURCETYPE_DVD, found->string()};
    return std::nullopt;
}

bool IsAudioDisc(const std::string& path, driver_id_t driver)
{
    // This is a libcdio global, so it affects the library's logging in the whole process, not just
    // this call.
    cdio_loglevel_default = CDIO_LOG_ERROR;
    CdIo_t* cd = cdio_open(path.c_str(), driver);
    if (!cd)
        return false;
    // A mixed-mode disc holds its data in the first track and audio after it.
    const track_t first = cdio_get_first_track_num(cd), count = cdio_get_num_tracks(cd);
    bool audio = false;
    // With first track 1 and 3 tracks, t runs over 1, 2 and 3 and stops at the first audio track.
    // An invalid first track or count skips the loop and leaves the answer false.
    for (track_t t = first; !audio && first != CDIO_INVALID_TRACK && count != CDIO_INVALID_TRACK && t < first + count; ++t)
        audio = cdio_get_track_format(cd, t) == TRACK_FORMAT_AUDIO;
    cdio_destroy(cd);
    return audio;
}

bool IsDvd(const std::string& path)
{
    dvd_reader_t* dvd = DVDOpen(path.c_str());
    if (!dvd)
        return false;
    // Opening the reader is not enough: number 0 is the disc's video manager, and its information
    // must load as well.
    ifo_handle_t* manager = ifoOpen(dvd, 0);
    if (manager)
        ifoClose(manager);
    DVDClose(dvd);
    // The handle is closed by now; the pointer is only compared with null.
    return manager != nullptr;
}

bool HasIsoSignature(const std::string& path)
{
    char signature[5] = {};
    const int fd = OpenRegularFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    // ISO 9660 descriptors start at sector 16 of 2048 bytes, with a type byte before the
    // identifier: 16 * 2048 + 1 = 32769. A file too short for the read counts as unsigned.
    const bool read = ::pread(fd, signature, sizeof signature, 16 * 2048 + 1) == ssize_t(sizeof signature);
    ::close(fd);
    return read && std::memcmp(signature, "CD001", 5) == 0;
}

// Audio CD images and drives, DVD images and drives.
std::optional<GUID> ClassifyDisc(const std::string& path, const std::string& extension, bool device)
{
    // Audio is tried first, so a drive whose disc has an audio track is an audio CD even if it
    // also holds data.
    if (device || extension == ".CUE" || extension == ".TOC") {
        driver_id_t driver = device ? DRIVER_DEVICE : extension == ".CUE" ? DRIVER_BINCUE : DRIVER_CDRDAO;
        if (IsAudioDisc(path, driver))
            return SOURCETYPE_AudioCD;
    }
    // An ordinary file must carry the ISO signature before the DVD library is tried on it; a drive
    // goes there directly.
    if ((device || HasIsoSignature(path)) && IsDvd(path))
        return SOURCETYPE_DVD;
    return std::nullopt;
}

// The first Stream subtype the file reader offers (GUID_NULL for none).
HRESULT ReaderSubtype(const WCHAR* path, GUID* type)
{
    // Must come before CoCreateInstance, which needs the reader's class to be registered.
    dshow::RegisterStockClasses();
    ComPtr<IBaseFilter> reader;
    HRESULT hr = CoCreateInstance(CLSID_AsyncReader, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter, reader.PutVoid());
    if (FAILED(hr))
        return hr;
    ComPtr<IFileSourceFilter> load;
    hr = reader.As(IID_IFileSourceFilter, load);
    if (SUCCEEDED(hr))
        hr = load->Load(path, nullptr);
    if (FAILED(hr))
        return hr;
    auto pins = dshow::PinsOf(reader.Get(), PINDIR_OUTPUT);
    ComPtr<IEnumMediaTypes> types;
    // A file that loads but offers no type is still a success; the type stays GUID_NULL, as
    // ClassifyFile set it.
    if (pins.empty() || FAILED(pins[0]->EnumMediaTypes(types.Put())))
        return S_OK;
    AM_MEDIA_TYPE* mt = nullptr;
    while (types->Next(1, &mt, nullptr) == S_OK) {
        // Kept in a local because mt is freed before the loop decides whether to stop.
        bool found = mt->majortype == MEDIATYPE_Stream && mt->subtype != GUID_NULL;
        if (found)
            *type = mt->subtype;
        DeleteMediaType(mt);
        if (found)
            break;
    }
    return S_OK;
}

HRESULT ClassifyFile(const WCHAR* widePath, const std::string& path, GUID* type, bool device)
{
    *type = GUID_NULL;
    std::string extension = Upper(fs::path(path).extension().string());
    // Judged by name alone, without opening the file: VTS_01_0.IFO passes the prefix test, while
    // an unfamiliar .IFO name is an error and does not fall through to the reader.
    if (extension == ".IFO") {
        std::string stem = Upper(fs::path(path).stem().string());
        if (stem == "VR_MANGR")
            *type = SOURCETYPE_DVDVR;
        else if (stem.rfind("VTS_", 0) == 0 || stem == "VIDEO_TS")
            *type = SOURCETYPE_DVD;
        else
            return E_FAIL;
        return S_OK;
    }
    if (extension == ".MP4" || extension == ".3GP" || extension == ".3G2") {
        *type = SOURCETYPE_MP4;
        return S_OK;
    }
    if (auto disc = ClassifyDisc(path, extension, device)) {
        *type = *disc;
        return S_OK;
    }
    return ReaderSubtype(widePath, type);
}

HRESULT CopyOut(const std::string& text, WCHAR* out, std::size_t capacity)
{
    if (!out)
        return S_OK;
    WideString wide = ToWideText(text);
    // The capacity counts the terminator, so 10 characters need room for 11. Nothing is written
    // when the text does not fit.
    if (wide.size() + 1 > capacity)
        return E_INVALIDARG;
    std::copy(wide.begin(), wide.end(), out);
    out[wide.size()] = 0;
    return S_OK;
}

} // namespace

HRESULT ClassifySource(const WCHAR* path, GUID* type, WCHAR* outPath, std::size_t capacity)
{
    if (!path || !type)
        return E_POINTER;
    if (!*path)
        return E_FAIL;
    std::string narrow = ToNarrowText(path);
    struct stat info;
    bool exists = ::stat(narrow.c_str(), &info) == 0;
    if (exists && S_ISDIR(info.st_mode)) {
        std::string folder = narrow.back() == '/' ? narrow : narrow + "/";
        auto found = ClassifyFolder(folder);
        // An unrecognised folder also succeeds: its path is copied out with the closing slash and
        // *type keeps the caller's value. The copy comes first, so a buffer that is too small
        // leaves *type unchanged.
        HRESULT hr = CopyOut(found ? found->path : folder, outPath, capacity);
        if (SUCCEEDED(hr) && found)
            *type = found->type;
        return hr;
    }
    // A FIFO, socket or character device: nothing that opens it to look
    // may wait on it. Drives (block devices) are classified as discs.
    if (exists && !S_ISREG(info.st_mode) && !S_ISBLK(info.st_mode))
        return E_FAIL;
    HRESULT hr = CopyOut(narrow, outPath, capacity);
    if (FAILED(hr))
        return hr;
    // exists is tested first because info is not filled when stat failed. A missing path still
    // gets here, and a telling extension such as .MP4 classifies it without a file.
    return ClassifyFile(path, narrow, type, exists && S_ISBLK(info.st_mode));
}

// The extension brings its own dot: "/x/film.vob" with ".ifo" becomes "/x/film.ifo". The capacity
// is that of the path buffer, terminator included.
HRESULT ReplaceExtension(WCHAR* path, std::size_t capacity, const WCHAR* extension)
{
    if (!path || !extension)
        return E_POINTER;
    WideString text(path, WideLength(path));
    std::size_t nameStart = text.find_last_of(u'/');
    nameStart = nameStart == WideString::npos ? 0 : nameStart + 1;
    std::size_t dot = text.find_last_of(u'.');
    // Only a dot after the first character of the file name starts an extension. In "/a.b/film"
    // the dot belongs to a folder and in "/x/.film" it opens the name, so nothing is cut and the
    // extension is appended.
    if (dot != WideString::npos && dot > nameStart)
        text.resize(dot);
    text += WideString(extension, WideLength(extension));
    // The result is built in a separate string, so the caller's path is unchanged when it does not
    // fit.
    if (text.size() + 1 > capacity)
        return E_INVALIDARG;
    std::copy(text.begin(), text.end(), path);
    path[text.size()] = 0;
    return S_OK;
}
