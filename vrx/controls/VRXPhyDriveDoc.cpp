/*
 * Gathers the facts of a source: it probes a drive's volume, measures DVD-Video title sets and
 * derives a label and size text from a folder or image path. ReadDrive replaces label, name, sizes
 * and text together, while ReadFurtherEntry sets the label and, if there is enough to measure, the
 * text. Directories are opened with error codes, so a folder that cannot be opened counts as
 * empty.
 */
#include "vrx/controls/VRXPhyDriveDoc.h"

#include "platform/win/StringTable.h"
#include "vrx/controls/VRXControlResources.h"
#include "platform/win/VolumeInfo.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr UINT IDS_MB = 30016;
constexpr UINT IDS_HDD_SELECTED = 30176;

std::string upper(std::string text)
{
    // The unsigned char parameter matters: toupper is undefined for the negative values that bytes
    // above 127 may have as plain char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// The entry of the folder named so without regard to case; empty when none.
fs::path findEntry(const fs::path& folder, const std::string& name)
{
    // The name must be passed in upper case, since the entry's side alone is converted.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
        if (upper(entry.path().filename().string()) == name)
            return entry.path();
    return {};
}

bool holdsVideoTsFiles(const fs::path& folder)
{
    return !findEntry(folder, "VIDEO_TS.IFO").empty() && !findEntry(folder, "VIDEO_TS.BUP").empty();
}

// Total size of the plain files directly inside the folder (0 for a file).
ULONGLONG plainFilesSize(const std::string& path)
{
    ULONGLONG total = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(path, error))
        if (entry.is_regular_file(error))
            total += entry.file_size(error);
    return total;
}

std::string megabytesText(ULONGLONG bytes)
{
    // Shifting by 20 divides by 1,048,576 and rounds down: 4,700,000,000 bytes give "4482 MB".
    return std::to_string(bytes >> 20) + " MB";
}

} // namespace

void CVRXPhyDriveDoc::Serialize(CArchive& archive)
{
    if (archive.IsStoring())
        archive << m_dwSelection;
    else
        archive >> m_dwSelection;
}

void CVRXPhyDriveDoc::ReadDrive(const std::string& driveName)
{
    VolumeInfo volume;
    if (!driveName.empty())
        ProbeVolume(driveName, volume);
    m_strLabel = volume.label;
    m_strDriveLetter = driveName;
    m_ullVolumeSize = volume.totalBytes;
    std::string root = driveName.empty() ? std::string() : FindMountPoint(driveName);
    m_ullDvdVideoSize = root.empty() ? 0 : GetDvdVideoSize(root);
    // m_bDvdVideo must be set before the call, as it picks the size that is shown. A drive that is
    // not mounted has a DVD-Video size of 0.
    m_ullSize = m_bDvdVideo ? m_ullDvdVideoSize : m_ullVolumeSize;
    m_strSizeText = megabytesText(m_ullSize);
}

void CVRXPhyDriveDoc::ReadFurtherEntry(DWORD entry)
{
    RegisterControlResources();
    const std::string& path = entry == kPhyDriveImage ? m_strImagePath : m_strFolder;
    if (!path.empty()) {
        // These are decimal megabytes. Below 1,000,000 bytes, as for a path that is a file and not
        // a folder, the earlier size text stays.
        ULONGLONG megabytes = plainFilesSize(path) / 1000000;
        if (megabytes > 0)
            m_strSizeText = std::to_string(megabytes) + " " + LoadStringResource(IDS_MB);
    }
    // The label is the name of the folder that holds the path's last part: "/home/film/VIDEO_TS"
    // gives "film". Without any slash rfind returns npos and min keeps the whole path.
    std::string head = path.substr(0, std::min(path.size(), path.rfind('/')));
    std::size_t slash = head.rfind('/');
    m_strLabel = slash == std::string::npos ? LoadStringResource(IDS_HDD_SELECTED) : head.substr(slash + 1);
}

// The file list is read once and then searched for each set number. In set 1, VTS_01_0.VOB and the
// .BUP files are skipped, while VTS_01_1.VOB, VTS_01_2.VOB and the .IFO file add up.
ULONGLONG CVRXPhyDriveDoc::GetDvdVideoSize(const std::string& root)
{
    fs::path videoTs = findEntry(root, "VIDEO_TS");
    if (videoTs.empty())
        return 0;
    std::vector<std::pair<std::string, ULONGLONG>> files;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(videoTs, error))
        if (entry.is_regular_file(error))
            files.emplace_back(upper(entry.path().filename().string()), entry.file_size(error));
    ULONGLONG largest = 0;
    for (int set = 1; set <= 99; ++set) {
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "VTS_%02d_", set);
        bool found = false;
        ULONGLONG sum = 0;
        for (const auto& [name, size] : files) {
            if (name.rfind(prefix, 0) != 0)
                continue;
            found = true;
            if (name.find("_0.VOB") == std::string::npos && name.find(".BUP") == std::string::npos)
                sum += size;
        }
        if (!found)
            break;
        largest = std::max(largest, sum);
    }
    return largest;
}

bool CVRXPhyDriveDoc::ToVideoTsFolder(std::string& path)
{
    // The size test keeps a lone "/" from being emptied.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    // Nine characters is the length of "/VIDEO_TS"; min covers shorter paths.
    std::string tail = upper(path.substr(path.size() - std::min<std::size_t>(path.size(), 9)));
    if (tail != "/VIDEO_TS" && !holdsVideoTsFiles(path)) {
        fs::path videoTs = findEntry(path, "VIDEO_TS");
        // The spelling found on disk is used, so that "video_ts" still opens where case counts.
        // The path is changed even when the result is false.
        path += "/" + (videoTs.empty() ? std::string("VIDEO_TS") : videoTs.filename().string());
    }
    return holdsVideoTsFiles(path);
}
