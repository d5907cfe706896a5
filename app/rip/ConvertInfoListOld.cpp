#include "app/rip/ConvertInfoListOld.h"

#include "app/rip/CDDB.h"
#include "medialib/DSLibPlayerMediaDetector.h"
#include "platform/com/ComPtr.h"
#include "platform/win/Profile.h"
#include "platform/win/WideText.h"
#include "vrx/VRXTrace.h"
#include "vrx/VrxMessageBox.h"

namespace {

constexpr const char* kDefaultCddbServer = "gnudb.gnudb.org";
constexpr int kChapterTextSize = 512;

int ProgramMessageBox(UINT stringId, UINT type)
{
    return AfxMessageBox(stringId, type);
}

HRESULT Traced(int line, HRESULT hr)
{
    return ReportError(theTrace, "ConvertInfoListOld.cpp", line, hr);
}

// The stream ids of the DVD's subpicture-like private streams, never listed.
bool IsUnlistedStream(LONG id)
{
    return id >= 137 && id <= 143;
}

std::string FormatText(LONG format, bool audioCd)
{
    switch (format) {
    case kDiscAudioAc3: return "ac3";
    case kDiscAudioMpeg1: return "mpeg1";
    case kDiscAudioMpeg2: return "mpeg2";
    case kDiscAudioPcm: return "pcm";
    case kDiscAudioDts: return "dts";
    default: return audioCd ? "pcm" : "";
    }
}

// The chapter's name from the disc: the second text when its flag is set,
// else the first; empty when the disc has none.
std::string ChapterName(IPlayerDVDInfo* info, LONG title, LONG chapter, bool& found)
{
    char first[kChapterTextSize] = {}, second[kChapterTextSize] = {};
    LONG number = 0, firstFlag = 0, secondFlag = 0;
    HRESULT hr = info->GetChapterName(title, chapter, &number, first, kChapterTextSize, &firstFlag, second,
                                      kChapterTextSize, &secondFlag);
    found = hr >= 0;
    if (!found)
        return std::string();
    return secondFlag ? second : firstFlag ? first : "";
}

} // namespace

CConvertInfoListOld::CConvertInfoListOld(MessageBoxFunction messageBox)
    : m_messageBox(messageBox ? messageBox : ProgramMessageBox)
{
}

std::string CConvertInfoListOld::StreamDisplayText(const DiscAudioRecord& record, bool audioCd)
{
    std::string language(record.language, strnlen(record.language, sizeof(record.language)));
    std::string text = language.substr(0, language.find(' '));
    std::string format = FormatText(record.format, audioCd);
    std::string channels = audioCd ? "2" : record.channels != 0 ? std::to_string(record.channels) : "";
    if (!format.empty() || !channels.empty())
        text += " (" + format + (channels.empty() ? "" : " " + channels) + ")";
    return text;
}

HRESULT CConvertInfoListOld::LoadSource(const std::string& path)
{
    m_items.clear();
    HRESULT hr = E_FAIL;
    auto detector = std::make_unique<CDSLibPlayerMediaDetector>(nullptr, &hr);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    ComPtr<IPlayerMediaAnalyzer> analyzer;
    hr = detector->QueryInterface(IID_IPlayerMediaAnalyzer, analyzer.PutVoid());
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    if (FAILED(analyzer.Get()->AnalyzeW(ToWideText(path).c_str()))) {
        m_messageBox(IDS_RIP_CANNOT_LOAD, MB_OK | MB_ICONERROR);
        return S_OK;
    }
    GUID kind = GUID_NULL;
    hr = analyzer.Get()->GetSourceType(&kind);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    if (kind != SOURCETYPE_DVD && kind != SOURCETYPE_AudioCD)
        return Traced(__LINE__, E_FAIL);
    auto source = std::make_unique<CConvertInfoOld>(path);
    CCDDBEntry entry;
    bool named = kind == SOURCETYPE_AudioCD && LookUp(path, entry);
    ComPtr<IPlayerDVDInfo> info;
    hr = detector->QueryInterface(IID_IPlayerDVDInfo, info.PutVoid());
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    if (named) {
        source->named = 1;
        source->artist = entry.artist;
        source->album = entry.title;
        source->year = entry.year;
        source->comment = entry.genre;
    }
    source->sourceKind = kind;
    const std::vector<std::string> names = named ? TrackNames(path, entry) : std::vector<std::string>();
    hr = ReadTitles(info.Get(), *source, names);
    if (FAILED(hr))
        return hr;
    m_items.push_back(std::move(source));
    return S_OK;
}

// A server's entry that does not parse is said: the disc then loads without names.
bool CConvertInfoListOld::LookUp(const std::string& path, CCDDBEntry& entry)
{
    CCDDBServer server;
    if (!CCDDB::ParseServer(GetProfileString("Settings", "CDDBServer", kDefaultCddbServer), server))
        return false;
    CCDDB client;
    uint32_t discId = 0;
    std::vector<CCDDBTrackPosition> tracks;
    std::vector<CCDDBQueryResult> matches;
    const bool named = client.GetDiscId(path, discId) && client.ReadTableOfContents(path, tracks) &&
                       client.SendQuery(server, discId, tracks, matches) &&
                       client.ReadEntry(server, matches[0].category, matches[0].discId, entry);
    if (client.EntryRefused())
        m_messageBox(IDS_RIP_CDDB_ENTRY_REFUSED, MB_OK | MB_ICONWARNING);
    return named;
}

// The entry's title of each audio track: its titles count every track of
// the disc, data tracks too.
std::vector<std::string> CConvertInfoListOld::TrackNames(const std::string& path, const CCDDBEntry& entry)
{
    std::vector<std::string> names;
    for (std::size_t index : CCDDB::AudioTrackIndexes(path))
        names.push_back(index < entry.trackTitles.size() ? entry.trackTitles[index] : std::string());
    return names;
}

HRESULT CConvertInfoListOld::ReadTitles(IPlayerDVDInfo* info, CConvertInfoOld& source,
                                        const std::vector<std::string>& names)
{
    bool audioCd = source.sourceKind == SOURCETYPE_AudioCD;
    LONG number = 0;
    if (!audioCd)
        info->GetNumber(&number);
    LONG count = 0;
    HRESULT hr = info->GetTitleCount(&count);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    source.titles.resize(std::size_t(std::max<LONG>(count, 0)));
    for (LONG t = 0; t < count; ++t) {
        hr = ReadTitle(info, t, source.titles[std::size_t(t)], names);
        if (FAILED(hr))
            return hr;
    }
    for (LONG t = 0; t < count; ++t)
        ReadStreams(info, t, source.titles[std::size_t(t)], audioCd);
    return S_OK;
}

HRESULT CConvertInfoListOld::ReadTitle(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target,
                                       const std::vector<std::string>& names)
{
    LONGLONG duration = 0;
    HRESULT hr = info->GetTitleDuration(title, 0, &duration, 0);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    target.start = 0;
    target.end = target.duration = duration;
    LONG chapters = 0;
    info->GetChapterCount(title, &chapters);
    target.chapters.resize(std::size_t(std::max<LONG>(chapters, 0)));
    for (LONG c = 0; c < chapters; ++c) {
        ConvertChapterInfo& chapter = target.chapters[std::size_t(c)];
        LONGLONG length = 0;
        info->GetChapterDuration(title, c, 0, &length);
        chapter.start = 0;
        chapter.end = length;
        bool found = false;
        chapter.name = ChapterName(info, title, c, found);
        if (!found && std::size_t(c) < names.size())
            chapter.name = names[std::size_t(c)];
    }
    return S_OK;
}

void CConvertInfoListOld::ReadStreams(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target, bool audioCd)
{
    LONG count = 0;
    info->GetAudioStreamCount(title, &count);
    target.audioStreams.assign(std::size_t(std::max<LONG>(count, 0)), DiscAudioRecord{});
    for (LONG s = 0; s < count; ++s) {
        DiscAudioRecord& record = target.audioStreams[std::size_t(s)];
        info->GetAudioStreamRecord(title, s, &record);
        if (IsUnlistedStream(record.streamId))
            continue;
        target.streamNames.push_back(StreamDisplayText(record, audioCd));
        target.streamIds.push_back(record.streamId);
    }
    if (target.streamNames.empty())
        target.streamNames.push_back("---");
}
