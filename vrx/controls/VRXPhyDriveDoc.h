// CVRXPhyDriveDoc: the source chosen in a source picker and what is known
// about it: the selection (a packed drive address or one of the further
// entries), the drive's name, the volume label, sizes and a size text.
#pragma once

#include "platform/win/Archive.h"
#include "platform/win/WinTypes.h"

#include <string>

// Item data of the further entries (128 to 130; a drive entry holds its
// packed address).
constexpr DWORD kPhyDriveHardDisk = 128;
constexpr DWORD kPhyDriveFolder = 129;
constexpr DWORD kPhyDriveImage = 130;
inline bool IsFurtherPhyDriveEntry(DWORD data) { return data >= kPhyDriveHardDisk && data <= kPhyDriveImage; }

class CVRXPhyDriveDoc {
public:
    std::string m_strFolder;      // the folder of the further entries
    std::string m_strImagePath;   // the image file of the image entry
    std::string m_strImageFilter; // the filter of the image file's dialog
    DWORD m_dwSelection = 0;      // item data of the selected entry
    std::string m_strDriveLetter; // the selected drive's name (device node or image path)
    std::string m_strLabel;
    ULONGLONG m_ullSize = 0;         // the volume size, or the DVD-Video size with m_bDvdVideo
    ULONGLONG m_ullVolumeSize = 0;
    ULONGLONG m_ullDvdVideoSize = 0;
    std::string m_strSizeText;
    bool m_bDvdVideo = false;

    // Stores and loads the selection alone.
    void Serialize(CArchive& archive);

    // Facts of the drive of that name (none: an empty name): label, sizes
    // and size text from its medium, which is probed and, when mounted,
    // searched for a DVD-Video structure.
    void ReadDrive(const std::string& driveName);
    // Label and size text of a further entry (its item data), from the
    // image path for the image entry and from the folder otherwise.
    void ReadFurtherEntry(DWORD entry);

    // The size of the largest title set under the root's VIDEO_TS folder
    // (names compared without regard to case; menus and backups left out);
    // the search ends at the first title set without files.
    static ULONGLONG GetDvdVideoSize(const std::string& root);
    // The chosen folder as a VIDEO_TS folder: trailing "/" removed and
    // "/VIDEO_TS" appended unless it ends in it or holds the structure
    // itself. False when the result holds no VIDEO_TS.IFO and VIDEO_TS.BUP.
    static bool ToVideoTsFolder(std::string& path);
};
