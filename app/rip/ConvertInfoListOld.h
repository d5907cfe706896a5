// The ripping form's list of source descriptions and the loading of a
// source: a DVD drive or folder, or an audio CD (a drive or a cue/toc
// image) named from the CDDB server of "Settings" "CDDBServer". Runs on the
// UI thread; an audio CD is loaded without names at once and named when
// its CDDB look-up, which runs on a worker within a time limit, has ended.
#pragma once

#include "app/rip/CddbLookup.h"
#include "app/rip/ConvertInfoOld.h"
#include "platform/win/WinTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

struct IPlayerDVDInfo;

constexpr UINT IDS_RIP_CANNOT_LOAD = 2457;
constexpr UINT IDS_RIP_CDDB_ENTRY_REFUSED = 2476;
constexpr UINT IDS_RIP_CDDB_TIMED_OUT = 2477;

class CConvertInfoListOld {
public:
    // Shows a string-table message with a message-box type.
    using MessageBoxFunction = int (*)(UINT stringId, UINT type);

    // Messages go to the program's message box unless another is given.
    explicit CConvertInfoListOld(MessageBoxFunction messageBox = nullptr);

    // S_OK, also when the load ended with a message and an empty list;
    // E_FAIL for a source that is neither a DVD nor an audio CD; the
    // detector's or the source's failure otherwise (E_ACCESSDENIED, ...).
    // A look-up still running for the source before is dropped.
    HRESULT LoadSource(const std::string& path);

    std::size_t GetCount() const { return m_items.size(); }
    const CConvertInfoOld* GetAt(std::size_t index) const { return index < m_items.size() ? m_items[index].get() : nullptr; }
    void RemoveAll();

    // Runs on the UI thread when the look-up of the loaded audio CD has ended,
    // once its names (if any) are in the description.
    void SetLookedUpHandler(std::function<void()> lookedUp) { m_lookedUp = std::move(lookedUp); }
    bool IsLookingUp() const { return m_lookup != nullptr; }
    // Drops the running look-up: its result is never applied.
    void StopLookUp() { m_lookup.reset(); }
    // The time limit of a whole look-up (tests).
    void SetLookupTime(int ms) { m_lookupTime = ms; }

    // The stream's display text: language, then format and channels in brackets.
    static std::string StreamDisplayText(const DiscAudioRecord& record, bool audioCd);

private:
    HRESULT ReadTitles(IPlayerDVDInfo* info, CConvertInfoOld& source);
    HRESULT ReadTitle(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target);
    void ReadStreams(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target, bool audioCd);
    void StartLookUp(const std::string& path);
    void OnLookedUp(const CddbLookupResult& result);
    void Name(const CddbLookupResult& result);

    MessageBoxFunction m_messageBox;
    std::vector<std::unique_ptr<CConvertInfoOld>> m_items;
    std::function<void()> m_lookedUp;
    int m_lookupTime = CCddbLookup::kLookupTime;
    // Declared last: destroyed first, so that its worker never outlives the list.
    std::unique_ptr<CCddbLookup> m_lookup;
};
