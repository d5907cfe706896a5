// The ripping form's list of source descriptions and the loading of a
// source: a DVD drive or folder, or an audio CD (a drive or a cue/toc
// image) named from the CDDB server of "Settings" "CDDBServer". Runs on the
// UI thread and blocks until done, the CDDB lookup included.
#pragma once

#include "app/rip/ConvertInfoOld.h"
#include "platform/win/WinTypes.h"

#include <memory>
#include <string>
#include <vector>

struct IPlayerDVDInfo;
class CCDDBEntry;

constexpr UINT IDS_RIP_CANNOT_LOAD = 2457;
constexpr UINT IDS_RIP_CDDB_ENTRY_REFUSED = 2476;

class CConvertInfoListOld {
public:
    // Shows a string-table message with a message-box type.
    using MessageBoxFunction = int (*)(UINT stringId, UINT type);

    // Messages go to the program's message box unless another is given.
    explicit CConvertInfoListOld(MessageBoxFunction messageBox = nullptr);

    // S_OK, also when the load ended with a message and an empty list;
    // E_FAIL for a source that is neither a DVD nor an audio CD; the
    // detector's or the source's failure otherwise (E_ACCESSDENIED, ...).
    HRESULT LoadSource(const std::string& path);

    std::size_t GetCount() const { return m_items.size(); }
    const CConvertInfoOld* GetAt(std::size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
    void RemoveAll() { m_items.clear(); }

    // The stream's display text: language, then format and channels in brackets.
    static std::string StreamDisplayText(const DiscAudioRecord& record, bool audioCd);

private:
    // names: the CDDB title of each chapter (empty without a named disc).
    HRESULT ReadTitles(IPlayerDVDInfo* info, CConvertInfoOld& source, const std::vector<std::string>& names);
    HRESULT ReadTitle(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target, const std::vector<std::string>& names);
    void ReadStreams(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target, bool audioCd);
    bool LookUp(const std::string& path, CCDDBEntry& entry);
    static std::vector<std::string> TrackNames(const std::string& path, const CCDDBEntry& entry);

    MessageBoxFunction m_messageBox;
    std::vector<std::unique_ptr<CConvertInfoOld>> m_items;
};
