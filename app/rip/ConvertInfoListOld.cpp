/*
 * Loads one disc or image into a single source description and, for an audio CD, adds names to it
 * later. LoadSource empties the list, analyses the path and reads every title before any stream,
 * and it stores the description only once those reads have succeeded. For an audio CD it then
 * starts a look-up whose callback, OnLookedUp, writes the names into the front item and tells the
 * owner. The list therefore holds at most one description, and dropping the look-up is enough to
 * keep a late result away from it.
 */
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

// Gives the program's message box the two-argument form of MessageBoxFunction, so that it can
// serve as the default.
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
    // Both ends count: 137 and 143 are left out, 136 and 144 are listed.
    return id >= 137 && id <= 143;
}

// An unrecognised code still reads as pcm on an audio CD, while on a DVD it gives an empty text.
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
std::string ChapterName(IPlayerDVDInfo* info, LONG title, LONG chapter)
{
    char first[kChapterTextSize] = {}, second[kChapterTextSize] = {};
    LONG number = 0, firstFlag = 0, secondFlag = 0;
    // One call delivers both texts, each with its own flag. The buffers and flags start at zero,
    // so whatever the call leaves untouched reads as empty or unset.
    HRESULT hr = info->GetChapterName(title, chapter, &number, first, kChapterTextSize, &firstFlag, second,
                                      kChapterTextSize, &secondFlag);
    if (hr < 0)
        return std::string();
    return secondFlag ? second : firstFlag ? first : "";
}

} // namespace

// A null function is replaced here, which is why the other methods call m_messageBox without a
// check.
CConvertInfoListOld::CConvertInfoListOld(MessageBoxFunction messageBox)
    : m_messageBox(messageBox ? messageBox : ProgramMessageBox)
{
}

std::string CConvertInfoListOld::StreamDisplayText(const DiscAudioRecord& record, bool audioCd)
{
    // The length is capped at the field's size, so a language that fills the array without a
    // terminating zero is not read past its end.
    std::string language(record.language, strnlen(record.language, sizeof(record.language)));
    // Keeps the first word only; without a space, find returns npos and the whole text stays.
    std::string text = language.substr(0, language.find(' '));
    std::string format = FormatText(record.format, audioCd);
    std::string channels = audioCd ? "2" : record.channels != 0 ? std::to_string(record.channels) : "";
    // "English" with AC3 and 6 channels becomes "English (ac3 6)". When format and channels are
    // both empty, the brackets are dropped as well.
    if (!format.empty() || !channels.empty())
        text += " (" + format + (channels.empty() ? "" : " " + channels) + ")";
    return text;
}

void CConvertInfoListOld::RemoveAll()
{
    // The look-up goes before the items because its result is written into the front one.
    m_lookup.reset();
    m_items.clear();
}

HRESULT CConvertInfoListOld::LoadSource(const std::string& path)
{
    RemoveAll();
    HRESULT hr = E_FAIL;
    // The constructor reports through hr, which starts as E_FAIL so that an untouched value counts
    // as a failure.
    auto detector = std::make_unique<CDSLibPlayerMediaDetector>(nullptr, &hr);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    ComPtr<IPlayerMediaAnalyzer> analyzer;
    hr = detector->QueryInterface(IID_IPlayerMediaAnalyzer, analyzer.PutVoid());
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    // The user is told here. Returning S_OK with an empty list keeps the form from showing the
    // same message again, as it would for a failure code.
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
    ComPtr<IPlayerDVDInfo> info;
    hr = detector->QueryInterface(IID_IPlayerDVDInfo, info.PutVoid());
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    // Must be set before ReadTitles, which takes the choice between DVD and audio CD from it.
    source->sourceKind = kind;
    hr = ReadTitles(info.Get(), *source);
    if (FAILED(hr))
        return hr;
    // Any failure above leaves the list empty rather than half filled. The look-up starts only
    // after this, since its names go into the stored item.
    m_items.push_back(std::move(source));
    if (kind == SOURCETYPE_AudioCD)
        StartLookUp(path);
    return S_OK;
}

void CConvertInfoListOld::StartLookUp(const std::string& path)
{
    CCDDBServer server;
    // A server setting that does not parse starts no look-up: the disc stays unnamed and the
    // looked-up handler is not called.
    if (CCDDB::ParseServer(GetProfileString("Settings", "CDDBServer", kDefaultCddbServer), server))
        m_lookup = std::make_unique<CCddbLookup>(path, server, m_lookupTime,
                                                 [this](const CddbLookupResult& result) { OnLookedUp(result); });
}

// A server's entry that does not parse and a server that took too long are
// said: the disc then stays without names. Other failures say nothing. A
// disc the server names takes all its names from there: a chapter keeps the
// name the disc gives it only where the server's entry has no title.
void CConvertInfoListOld::OnLookedUp(const CddbLookupResult& result)
{
    m_lookup.reset();
    if (result.refused)
        m_messageBox(IDS_RIP_CDDB_ENTRY_REFUSED, MB_OK | MB_ICONWARNING);
    else if (result.timedOut)
        m_messageBox(IDS_RIP_CDDB_TIMED_OUT, MB_OK | MB_ICONWARNING);
    if (result.named && !m_items.empty())
        Name(result);
    // Runs for failed look-ups too, and after m_lookup has been cleared, so the handler finds
    // IsLookingUp false.
    if (m_lookedUp)
        m_lookedUp();
}

void CConvertInfoListOld::Name(const CddbLookupResult& result)
{
    CConvertInfoOld& source = *m_items.front();
    source.named = 1;
    source.artist = result.entry.artist;
    source.album = result.entry.title;
    source.year = result.entry.year;
    source.comment = result.entry.genre;
    // Names are matched by position, starting again at the first name for each title. The shorter
    // list ends the loop: with 12 chapters and 10 names, the last two chapters keep their disc
    // names.
    for (ConvertTitleInfo& title : source.titles)
        for (std::size_t c = 0; c < title.chapters.size() && c < result.trackNames.size(); ++c)
            if (!result.trackNames[c].empty())
                title.chapters[c].name = result.trackNames[c];
}

HRESULT CConvertInfoListOld::ReadTitles(IPlayerDVDInfo* info, CConvertInfoOld& source)
{
    bool audioCd = source.sourceKind == SOURCETYPE_AudioCD;
    LONG number = 0;
    if (!audioCd)
        info->GetNumber(&number);
    LONG count = 0;
    HRESULT hr = info->GetTitleCount(&count);
    if (FAILED(hr))
        return Traced(__LINE__, hr);
    // A negative count is taken as zero, and the loops below then do not run.
    source.titles.resize(std::size_t(std::max<LONG>(count, 0)));
    for (LONG t = 0; t < count; ++t) {
        // One title that cannot be read gives up the whole source.
        hr = ReadTitle(info, t, source.titles[std::size_t(t)]);
        if (FAILED(hr))
            return hr;
    }
    for (LONG t = 0; t < count; ++t)
        ReadStreams(info, t, source.titles[std::size_t(t)], audioCd);
    return S_OK;
}

HRESULT CConvertInfoListOld::ReadTitle(IPlayerDVDInfo* info, LONG title, ConvertTitleInfo& target)
{
    LONGLONG duration = 0;
    // The duration is the one value a title cannot do without. The chapter count and lengths below
    // start at 0 and stay there if their calls write nothing.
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
        chapter.name = ChapterName(info, title, c);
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
        // A skipped stream keeps its record in audioStreams but gets no name or id, so positions
        // can differ: for ids 128, 137 and 129, the last one is at index 2 there and at index 1 in
        // the two lists.
        if (IsUnlistedStream(record.streamId))
            continue;
        target.streamNames.push_back(StreamDisplayText(record, audioCd));
        target.streamIds.push_back(record.streamId);
    }
    // The placeholder has no id beside it, so streamIds can be empty while streamNames is not.
    if (target.streamNames.empty())
        target.streamNames.push_back("---");
}
