/*
 * Owns the station records in a vector whose order is both the display position and the entry
 * number in the station file. Loading and importing go through AddStation; adding, removing and
 * favourite changes raise the modified flag, which a successful Save clears. Bits 0 to 30 of a
 * record's favourites match the group names kept by the file object, so both must be renumbered
 * together. The pointers handed out are borrowed and end with their station.
 */
#include "app/radio/StationList.h"

#include "app/radio/StationPlayer.h"
#include "platform/win/AtomicFile.h"
#include "vrx/VRXTrace.h"

#include <algorithm>
#include <chrono>

namespace {

constexpr DWORD kSearchMark = 0x80000000u;
constexpr int kMaxFavorites = 31;

// The mask without the removed group bits; the bits above each removed one
// move down, the search mark stays.
DWORD RenumberMask(DWORD mask, DWORD removed)
{
    // With bits 0, 1 and 3 set and group 1 removed, bit 0 stays, bit 1 is dropped and bit 3
    // becomes 2.
    DWORD result = mask & kSearchMark;
    int target = 0;
    for (int bit = 0; bit < kMaxFavorites; ++bit) {
        if (removed & (1u << bit))
            continue;
        if (mask & (1u << bit))
            result |= 1u << target;
        ++target;
    }
    return result;
}

// The program runs once per user, so no other save of the file is under
// way: temporary files beside it were left by a save that was cut short.
std::unique_ptr<CPlsFile> ReadStationFile(const std::string& path)
{
    CAtomicFile::RemoveLeftovers(path);
    return std::make_unique<CPlsFile>(path);
}

} // namespace

CStationList::CStationList(const std::string& path) : m_file(ReadStationFile(path))
{
    // No lookup while loading, so two entries with the same URL both stay.
    for (int i = 0; i < m_file->GetEntryCount(); ++i)
        AddStation(StationValuesFromEntry(*m_file, i), false, false);
    // AddStation set both for each loaded entry; left so, the next idle save would rewrite an
    // unchanged file.
    m_lastTouched = nullptr;
    m_modified = false;
}

CStationList::~CStationList()
{
    theTrace.TraceText(0x8, "Destructing StationList...\n");
    auto start = std::chrono::steady_clock::now();
    Save();
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
    theTrace.Trace(0x8, "Textfile saving time= %ld sec.\n", static_cast<long>(seconds.count()));
    // Cleared first, as it may point to a player that goes with its station.
    m_currentPlayer = nullptr;
    m_stations.clear();
    m_file.reset();
    theTrace.TraceText(0x8, "StationList destructed.\n");
}

void CStationList::SetModified()
{
    m_modified = true;
}

// One write of the whole list, with no message let through: a close that
// comes meanwhile is answered as soon as the write is done.
HRESULT CStationList::Save()
{
    // Entry i belongs to station i; a station without a URL leaves its entry as the reset made it.
    m_file->ResetEntries(GetCount());
    for (int i = 0; i < GetCount(); ++i)
        if (!m_stations[static_cast<size_t>(i)]->url.empty())
            StationValuesToEntry(*m_stations[static_cast<size_t>(i)], *m_file, i);
    HRESULT hr = m_file->Write();
    // After a failure the flag stays set, so SaveIfModified tries again.
    if (SUCCEEDED(hr))
        m_modified = false;
    return hr;
}

HRESULT CStationList::SaveIfModified()
{
    return m_modified ? Save() : 1;
}

StationRecord* CStationList::AddStation(const StationValues& values, bool lookUp, bool update)
{
    SetModified();
    if (StationRecord* known = lookUp ? FindStationByUrl(values.url) : nullptr) {
        known->favorites |= values.favorites;
        if (update) {
            known->bitrate = values.bitrate;
            known->titleFormat = values.titleFormat;
            known->blackList = values.blackList;
            known->splitMode = values.splitMode;
            known->offset = values.offset;
            known->overlap = values.overlap;
            known->rating = values.rating;
        }
        m_lastTouched = known;
        return nullptr;
    }
    // Each record has its own allocation, so pointers to it stay valid when the vector grows.
    m_stations.push_back(std::make_unique<StationRecord>(values));
    m_lastTouched = m_stations.back().get();
    return m_lastTouched;
}

int CStationList::RemoveStation(StationRecord* station)
{
    // Only addresses are compared, so a pointer that is not in the list is never followed.
    auto it = std::find_if(m_stations.begin(), m_stations.end(), [&](const auto& s) { return s.get() == station; });
    if (it == m_stations.end())
        return 0;
    if (m_lastTouched == station)
        m_lastTouched = nullptr;
    // Has to come before the erase, which destroys the record that is read here.
    if (m_currentPlayer && m_currentPlayer == station->player)
        m_currentPlayer = nullptr;
    m_stations.erase(it);
    SetModified();
    return 1;
}

StationRecord* CStationList::GetStationAt(int position) const
{
    if (position < 0 || position >= GetCount())
        return nullptr;
    return m_stations[static_cast<size_t>(position)].get();
}

StationRecord* CStationList::FindStationByUrl(const std::string& url) const
{
    for (const auto& station : m_stations)
        if (station->url == url)
            return station.get();
    return nullptr;
}

HRESULT CStationList::AddFavorite(const std::string& name, int* group)
{
    // 31 groups fill bits 0 to 30.
    if (m_file->GetFavoriteCount() >= kMaxFavorites)
        return E_FAIL;
    SetModified();
    int number = m_file->AddFavoriteName(name);
    if (group)
        *group = number;
    return S_OK;
}

int CStationList::IsFavoriteInUse(DWORD mask) const
{
    return std::any_of(m_stations.begin(), m_stations.end(), [&](const auto& s) { return (s->favorites & mask) != 0; })
               ? 1
               : 0;
}

HRESULT CStationList::RemoveFavorites(DWORD mask)
{
    SetModified();
    // The search mark is no group: a mask of bit 31 alone clears it in the stations and moves
    // nothing.
    for (const auto& station : m_stations)
        station->favorites = RenumberMask(station->favorites & ~(mask & kSearchMark), mask & ~kSearchMark);
    m_file->RemoveFavoriteNames(mask & ~kSearchMark);
    return S_OK;
}
