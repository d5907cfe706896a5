/*
 * Cuts a live stream into recording files by title, size or time. BeginStream, SetStreamHeaders,
 * OnTitle and OnUnit bring in the stream; OnUnit writes each unit to the open parts and then
 * advances m_clock, the stream time in seconds against which starts, ends and overlaps are
 * measured. Several parts can be open at once while an ended title runs on into its successor. A
 * link's headers raise m_generation, which shows whether a part or a buffered unit belongs to the
 * current link. One mutex guards the state; events are gathered under it and emitted after it is
 * released.
 */
#include "platform/filters/RadioRecorder.h"

#include "platform/audiofile/AudioTags.h"
#include "platform/audiofile/CutRecording.h"
#include "platform/filters/IHttpRadioSource.h"
#include "platform/filters/OggTitleHeaders.h"
#include "platform/filters/RecordingName.h"
#include "platform/win/FileIo.h"
#include "platform/win/ResultFile.h"

#include <algorithm>
#include <cctype>
#include <ctime>
#include <limits>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Infinity lies after every clock value, so a part with this end keeps receiving units until a
// title change, a split or a stop ends it.
constexpr double kOpenEnded = std::numeric_limits<double>::infinity();
// What the copy of the current title may hold.
constexpr std::size_t kMaxTitleCopy = 64u << 20;

std::string Lower(std::string text)
{
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool Contains(const std::string& text, const std::string& part)
{
    return Lower(text).find(Lower(part)) != std::string::npos;
}

// A file the disk refused midway keeps its whole frames or pages only: a
// unit cut by the refusal goes.
void KeepWholeUnits(const std::string& path, const std::string& container)
{
    const int fd = OpenRegularFile(path, O_RDWR);
    if (fd < 0)
        return;
    audiofile::FinishCutRecording(fd, container);
    ::close(fd);
}

} // namespace

// A title's file is written under a temporary name beside its own, which it
// takes when the title ends: a recording killed midway leaves no cut file
// under its name, and the next start finishes what it holds and names it.
struct CRadioRecorder::Part {
    // The name the title is meant to get; the bytes go to result.Path() until ClosePart commits
    // them.
    std::filesystem::path path;
    CResultFile result;
    std::ofstream file;
    TitleParts title;
    double startedAt = 0;
    double endAt = kOpenEnded;
    unsigned generation = 0;
    // Counts what WritePart was given, headers included. The ID3 tag is written past it and is not
    // counted.
    long long bytes = 0;
};

CRadioRecorder::CRadioRecorder(EventSink sink) : m_sink(std::move(sink)) {}

CRadioRecorder::~CRadioRecorder()
{
    // These events are dropped: the sink is not called during destruction.
    std::vector<RecorderEvent> events;
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseAll(events);
}

void CRadioRecorder::SetFolder(const std::string& folder, const std::string& pattern)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Read when a part opens, so a file already being written keeps its path.
    m_folder = folder;
    m_pattern = pattern;
}

void CRadioRecorder::SetDefaultName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_defaultName = name;
}

void CRadioRecorder::SetSplitting(SplitMode mode, long long value)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_split = mode;
    m_splitValue = value;
}

void CRadioRecorder::SetOverlap(int precedingSeconds, int succeedingSeconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preceding = std::max(0, precedingSeconds);
    m_succeeding = std::max(0, succeedingSeconds);
}

void CRadioRecorder::AddFilterEntry(int kind, const std::string& text, bool excludes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filter.push_back({kind, text, excludes});
}

void CRadioRecorder::ClearFilter()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_filter.clear();
}

void CRadioRecorder::SetIgnoreList(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ignore.clear();
    std::string entry;
    // The added separator flushes the last entry: "a;b|c" gives three. Empty entries are left out,
    // since an empty text is found in every title.
    for (char c : text + ";") {
        if (c == ';' || c == '|' || c == '\n' || c == '\r') {
            if (!entry.empty())
                m_ignore.push_back(entry);
            entry.clear();
        } else {
            entry += c;
        }
    }
}

void CRadioRecorder::SetKeepTitleCopy(bool keep)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepCopy = keep;
    if (!keep)
        m_titleCopy.clear();
}

bool CRadioRecorder::Accepts(const TitleParts& parts)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return AcceptsLocked(parts);
}

bool CRadioRecorder::AcceptsLocked(const TitleParts& parts) const
{
    for (const Filter& entry : m_filter) {
        const std::string& field = entry.kind == 1 ? parts.artist : parts.title;
        // An including entry refuses a title that lacks its text, an excluding one a title that
        // has it. So all including entries must match and no excluding one may.
        if (Contains(field, entry.text) == entry.excludes)
            return false;
    }
    std::string whole = parts.artist + " - " + parts.title;
    return std::none_of(m_ignore.begin(), m_ignore.end(), [&](const std::string& e) { return Contains(whole, e); });
}

void CRadioRecorder::BeginStream(const std::string& extension, bool expectTitles)
{
    std::vector<RecorderEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The files close but m_on stays set, unlike in EndStream, so recording carries over into
        // the new stream. It must precede the change of m_extension, which ClosePart still needs
        // for the old files.
        CloseAll(events);
        m_extension = extension;
        m_expectTitles = expectTitles;
        m_haveTitle = false;
        m_title = {};
        m_headers.clear();
        m_clock = 0;
        m_ring.clear();
        m_titleCopy.clear();
        m_waitForTitle = m_on && expectTitles;
    }
    Emit(events);
}

void CRadioRecorder::SetStreamHeaders(std::vector<std::uint8_t> headers)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_headers = std::move(headers);
    // Buffered units of the earlier link no longer qualify in RingSince, and open parts meet the
    // new link in FollowLink at the next unit.
    ++m_generation;
    // A title copy goes on into the new link with the link's headers (a
    // chained Ogg); a new title that comes with the link clears it.
    if (!m_titleCopy.empty())
        CopyOfTitle(OggHeadersWithTitle(m_headers, m_title));
}

void CRadioRecorder::OnTitle(const TitleParts& parts)
{
    std::vector<RecorderEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_haveTitle = true;
        m_title = parts;
        m_titleCopy.clear();
        if (m_on) {
            bool hadPart = false;
            if (m_split == SplitMode::ByTitle)
                for (auto& part : m_parts)
                    if (part->endAt == kOpenEnded) {
                        // The old title runs on for the overlap: at clock 200 with 5 succeeding
                        // seconds it ends at 205, and until then units go to both files. A part
                        // that already has an end keeps it.
                        part->endAt = m_clock + m_succeeding;
                        hadPart = true;
                    }
            // A title-only recording opens nothing after its own title, but if that title was
            // skipped and no part is open, the next one gets its chance.
            bool open = m_waitForTitle || (m_split == SplitMode::ByTitle && !(m_titleOnly && hadPart));
            m_waitForTitle = false;
            if (open)
                OpenPart(RingSince(m_clock - m_preceding), events);
        }
    }
    Emit(events);
}

std::vector<const CRadioRecorder::Unit*> CRadioRecorder::RingSince(double from) const
{
    // The pointers lead into m_ring, so they must be used before the lock is released or the ring
    // changes.
    std::vector<const Unit*> units;
    for (const Unit& unit : m_ring)
        if (unit.time >= from && unit.generation == m_generation)
            units.push_back(&unit);
    return units;
}

void CRadioRecorder::OnUnit(const std::uint8_t* data, std::size_t length, double seconds)
{
    std::vector<RecorderEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_preceding > 0) {
            // Stored before the clock moves, so each entry carries the time at which its unit
            // starts; entries older than the preceding overlap then leave from the front.
            m_ring.push_back({m_clock, m_generation, std::vector<std::uint8_t>(data, data + length)});
            while (!m_ring.empty() && m_ring.front().time < m_clock - m_preceding)
                m_ring.pop_front();
        }
        if (m_keepCopy && !m_on)
            CopyOfTitle(std::vector<std::uint8_t>(data, data + length));
        // A unit goes into a part if it starts before the part's end, and is then written whole.
        // StopLocked empties m_parts, so the loop must be left right after it.
        for (auto& part : m_parts)
            if ((part->generation != m_generation && !FollowLink(*part)) ||
                (part->endAt > m_clock && !WritePart(*part, data, length))) {
                StopLocked(events);
                break;
            }
        m_clock += seconds;
        // The clock now stands at the end of the unit, so a part whose end has been reached closes
        // here. The index moves on only when nothing was erased.
        for (std::size_t i = 0; i < m_parts.size();) {
            if (m_parts[i]->endAt <= m_clock) {
                const bool titleDone = m_titleOnly;
                const bool closed = ClosePart(*m_parts[i], events);
                m_parts.erase(m_parts.begin() + long(i));
                // A finished title-only recording and a file that could not be saved both end the
                // whole recording.
                if ((titleDone || !closed) && m_on)
                    StopLocked(events);
            } else {
                ++i;
            }
        }
        SplitBySizeOrTime(events);
    }
    Emit(events);
}

// A new chain link that brought no new title (the same or none) goes on
// in the title's file, a chained Ogg: the link's headers, then its pages.
// A title that already ended ends with its link.
// The copy holds what came since the title began, up to its bound; it
// opens with the headers of the link it began in.
void CRadioRecorder::CopyOfTitle(const std::vector<std::uint8_t>& bytes)
{
    // Taken only as the copy begins, because its first pages belong to this link even if later
    // links join the copy.
    if (m_titleCopy.empty())
        m_copyHeaders = m_headers;
    // Bytes that would take the copy past 67,108,864 are left out whole, so no unit is cut in the
    // middle.
    if (m_titleCopy.size() + bytes.size() <= kMaxTitleCopy)
        m_titleCopy.insert(m_titleCopy.end(), bytes.begin(), bytes.end());
}

bool CRadioRecorder::FollowLink(Part& part)
{
    if (part.endAt != kOpenEnded) {
        // With its end at the current clock, the part gets nothing from the new link and closes
        // once OnUnit has advanced the clock.
        part.endAt = std::min(part.endAt, m_clock);
        return true;
    }
    // Marked as following before the headers are written, so they go in once per link.
    part.generation = m_generation;
    const std::vector<std::uint8_t> headers = OggHeadersWithTitle(m_headers, part.title);
    return headers.empty() || WritePart(part, headers.data(), headers.size());
}

void CRadioRecorder::SplitBySizeOrTime(std::vector<RecorderEvent>& events)
{
    // A split value of zero or less means one file without size or time cuts.
    if (!m_on || m_split == SplitMode::ByTitle || m_splitValue <= 0)
        return;
    for (auto& part : m_parts) {
        // Time is compared in seconds of stream: a part begun at 100 with a value of 60 closes
        // after the first unit that brings the clock to 160 or more.
        bool full = m_split == SplitMode::BySize ? part->bytes >= m_splitValue
                                                 : m_clock - part->startedAt >= double(m_splitValue);
        if (part->endAt == kOpenEnded && full) {
            const bool closed = ClosePart(*part, events);
            m_parts.clear();
            if (closed)
                OpenPart({}, events);
            else
                StopLocked(events);
            // The list was emptied and perhaps refilled, so the loop's iterators are no longer
            // valid.
            return;
        }
    }
}

bool CRadioRecorder::WritePart(Part& part, const std::uint8_t* data, std::size_t length)
{
    part.file.write(reinterpret_cast<const char*>(data), std::streamsize(length));
    part.bytes += static_cast<long long>(length);
    // A failed write leaves the stream's fail state set, and ClosePart reads it later to report
    // CannotWrite.
    return bool(part.file);
}

std::string CRadioRecorder::FallbackName() const
{
    std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", std::localtime(&now));
    std::string station = m_defaultName.empty() ? "Radio" : m_defaultName;
    return station + " " + stamp;
}

// Opens a file for the current title and writes, in this order, the tag or headers, the title copy
// and the prefill. The caller holds the mutex. The copy and the prefill do not meet: OnTitle
// clears the copy before it passes a prefill, and the other callers pass none.
void CRadioRecorder::OpenPart(const std::vector<const Unit*>& prefill, std::vector<RecorderEvent>& events)
{
    RecorderEvent event;
    event.parts = m_title;
    if (!AcceptsLocked(m_title)) {
        // A refused title leaves m_on set, so the next title is tried again.
        event.code = radioevent::Skipping;
        events.push_back(event);
        return;
    }
    RecordingNameParts name{m_title.artist, m_title.title, m_title.album, FallbackName()};
    auto part = std::make_unique<Part>();
    // m_extension carries its dot, as in ".mp3"; the calls that want the bare name drop it with
    // substr(1).
    part->path = MakeRecordingPath(m_folder, m_pattern, name, m_extension);
    part->title = m_title;
    part->startedAt = m_clock;
    part->generation = m_generation;
    std::error_code ec;
    if (!part->path.empty())
        std::filesystem::create_directories(part->path.parent_path(), ec);
    // A title cut short by a killed run is kept by the next start, under
    // its name or the next one free, as MakeRecordingPath numbers them.
    if (!part->path.empty() &&
        SUCCEEDED(part->result.OpenRecording(part->path.string(), m_extension.substr(1), " (%d)", 2)))
        part->file.open(part->result.Path(), std::ios::binary | std::ios::trunc);
    event.fileName = part->path.string();
    if (part->path.empty() || !part->file.is_open()) {
        event.code = radioevent::CannotWrite;
        events.push_back(event);
        // This part is not in m_parts yet, so StopLocked closes only the others and the failed one
        // goes with its unique_ptr.
        StopLocked(events);
        return;
    }
    // An MP3 file names its title in an ID3 tag, an Ogg file in the comment
    // header it opens with.
    if (m_extension == ".mp3") {
        audiofile::AudioTags tags;
        tags.Set(audiofile::TagField::Title, m_title.title);
        tags.Set(audiofile::TagField::Artist, m_title.artist);
        tags.Set(audiofile::TagField::Album, m_title.album);
        const std::vector<unsigned char> tag = audiofile::Id3v2Tag(tags);
        part->file.write(reinterpret_cast<const char*>(tag.data()), std::streamsize(tag.size()));
    }
    event.code = radioevent::RecordingInfo;
    event.saving = true;
    events.push_back(event);
    event.code = radioevent::Saving;
    events.push_back(event);
    // A copy may have begun in an earlier link, and its pages need that link's headers; later
    // links' headers are already inside it.
    const std::vector<std::uint8_t> headers = OggHeadersWithTitle(m_titleCopy.empty() ? m_headers : m_copyHeaders,
                                                                   m_title);
    bool ok = headers.empty() || WritePart(*part, headers.data(), headers.size());
    if (ok && !m_titleCopy.empty()) {
        ok = WritePart(*part, m_titleCopy.data(), m_titleCopy.size());
        m_titleCopy.clear();
    }
    for (const Unit* unit : prefill)
        if (ok)
            ok = WritePart(*part, unit->bytes.data(), unit->bytes.size());
    // Stored even after a failed write, so that StopLocked closes it through ClosePart, which
    // keeps the whole units and reports the failure.
    m_parts.push_back(std::move(part));
    if (!ok)
        StopLocked(events);
}

bool CRadioRecorder::ClosePart(Part& part, std::vector<RecorderEvent>& events)
{
    // What is still buffered is written now: a full disk shows here. The
    // last bytes are then put on the disk before the file counts as saved.
    part.file.close();
    if (!part.file)
        KeepWholeUnits(part.result.Path(), m_extension.substr(1));
    const bool synced = part.file && SyncFileAt(part.result.Path());
    // What was written keeps the title's name also when the disk refused
    // its end; a file put at that name meanwhile stays, the title takes
    // the next free one.
    std::string name = part.path.string();
    const HRESULT named = part.result.CommitRecording(synced, name);
    // Failures to write, sync or name the file all end up in this one flag, which decides the
    // event and the return value.
    if (!synced || FAILED(named))
        part.file.setstate(std::ios::failbit);
    RecorderEvent event;
    event.code = part.file ? radioevent::TitleSaved : radioevent::CannotWrite;
    event.fileName = name;
    event.parts = part.title;
    // 1 only for a saved file that holds stream bytes; an MP3 with nothing but its tag gives 0.
    event.value1 = part.file && part.bytes > 0 ? 1 : 0;
    events.push_back(event);
    return bool(part.file);
}

void CRadioRecorder::CloseAll(std::vector<RecorderEvent>& events)
{
    for (auto& part : m_parts)
        ClosePart(*part, events);
    m_parts.clear();
}

void CRadioRecorder::StopLocked(std::vector<RecorderEvent>& events)
{
    // Runs before the check of m_on, so parts are closed in either state, while RecordingStopped
    // is sent only on the change from on to off.
    CloseAll(events);
    if (!m_on)
        return;
    m_on = false;
    m_waitForTitle = false;
    RecorderEvent event;
    event.code = radioevent::RecordingStopped;
    event.state = 0;
    events.push_back(event);
}

void CRadioRecorder::EndStream()
{
    std::vector<RecorderEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        StopLocked(events);
    }
    Emit(events);
}

void CRadioRecorder::Start(bool titleOnly)
{
    std::vector<RecorderEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A second start opens no new file; it only changes whether the recording ends with the
        // current title.
        if (m_on) {
            m_titleOnly = titleOnly;
            return;
        }
        // Set before OpenPart, which calls StopLocked on failure; with m_on still false, that
        // would send no RecordingStopped.
        m_on = true;
        m_titleOnly = titleOnly;
        // If titles are expected but none has come, the first OnTitle opens the file.
        m_waitForTitle = m_expectTitles && !m_haveTitle;
        if (!m_waitForTitle)
            OpenPart({}, events);
    }
    Emit(events);
}

void CRadioRecorder::Stop()
{
    std::vector<RecorderEvent> events;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        StopLocked(events);
    }
    Emit(events);
}

bool CRadioRecorder::IsRecording()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_on;
}

// Call without m_mutex held: the sink may call back into the recorder, and a std::mutex cannot be
// locked twice by the same thread.
void CRadioRecorder::Emit(std::vector<RecorderEvent>& events)
{
    for (const RecorderEvent& event : events)
        m_sink(event);
}
