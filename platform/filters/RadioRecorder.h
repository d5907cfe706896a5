// Records a radio stream into files: one per title (split by track
// information), or cut after a time or a size; files begin at a unit
// boundary (an MP3 frame or an Ogg page) and, for Ogg, with the stream's
// headers (a title that goes on into a new chain link goes on in its file,
// a chained Ogg); seconds before a title come from a ring of the newest
// units and seconds after it keep the old file open. A track filter and an ignore
// list skip titles. Settings and Start/Stop may come from any thread; the
// stream calls come from the stream's own thread.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct TitleParts {
    std::string artist, title, album;
    bool Empty() const { return artist.empty() && title.empty() && album.empty(); }
    bool operator==(const TitleParts&) const = default;
};

struct RecorderEvent {
    long code = 0;
    std::string fileName;
    TitleParts parts;
    unsigned value1 = 0, value2 = 0;
    bool saving = false;
    unsigned char state = 0;
};

enum class SplitMode { ByTitle, ByTime, BySize };

class CRadioRecorder {
public:
    using EventSink = std::function<void(const RecorderEvent&)>;
    explicit CRadioRecorder(EventSink sink);
    ~CRadioRecorder();

    void SetFolder(const std::string& folder, const std::string& pattern);
    void SetDefaultName(const std::string& name);
    // E_INVALIDARG style checks are the caller's; value: seconds or bytes.
    void SetSplitting(SplitMode mode, long long value);
    void SetOverlap(int precedingSeconds, int succeedingSeconds);
    // Kind 1 artist, 2 title; ClearFilter empties the list.
    void AddFilterEntry(int kind, const std::string& text, bool excludes);
    void ClearFilter();
    void SetIgnoreList(const std::string& text);
    void SetKeepTitleCopy(bool keep);
    // Whether the title passes the track filter and the ignore list.
    bool Accepts(const TitleParts& parts);

    // A new connection: the files' extension and whether titles will come.
    void BeginStream(const std::string& extension, bool expectTitles);
    // Ogg: the headers each new file opens with (a new chain link).
    void SetStreamHeaders(std::vector<std::uint8_t> headers);
    // The stream sent a new title (also one whose text equals the last).
    void OnTitle(const TitleParts& parts);
    void OnUnit(const std::uint8_t* data, std::size_t length, double seconds);
    // The stream ended (dropped or stopped): files are closed as they are.
    void EndStream();

    // titleOnly: only the current title, then recording stops.
    void Start(bool titleOnly);
    void Stop();
    bool IsRecording();

private:
    struct Part;
    struct Unit {
        double time;
        unsigned generation;
        std::vector<std::uint8_t> bytes;
    };
    struct Filter {
        int kind;
        std::string text;
        bool excludes;
    };

    void OpenPart(const std::vector<const Unit*>& prefill, std::vector<RecorderEvent>& events);
    // Closes the file: 1237, or 1317 when what was left to write failed
    // (false then).
    bool ClosePart(Part& part, std::vector<RecorderEvent>& events);
    void CloseAll(std::vector<RecorderEvent>& events);
    void StopLocked(std::vector<RecorderEvent>& events);
    // False once the file refused a write (ClosePart then tells).
    bool WritePart(Part& part, const std::uint8_t* data, std::size_t length);
    // The part meets a new Ogg chain link; false when its headers could
    // not be written.
    bool FollowLink(Part& part);
    // Adds to the copy of the current title.
    void CopyOfTitle(const std::vector<std::uint8_t>& bytes);
    void SplitBySizeOrTime(std::vector<RecorderEvent>& events);
    std::vector<const Unit*> RingSince(double from) const;
    bool AcceptsLocked(const TitleParts& parts) const;
    std::string FallbackName() const;
    void Emit(std::vector<RecorderEvent>& events);

    EventSink m_sink;
    std::mutex m_mutex;
    std::filesystem::path m_folder;
    std::string m_pattern = "%1 - %2";
    std::string m_defaultName;
    SplitMode m_split = SplitMode::ByTitle;
    long long m_splitValue = 0;
    double m_preceding = 0, m_succeeding = 0;
    std::vector<Filter> m_filter;
    std::vector<std::string> m_ignore;
    bool m_keepCopy = false;

    std::string m_extension = ".mp3";
    bool m_expectTitles = false;
    bool m_haveTitle = false;
    TitleParts m_title;
    std::vector<std::uint8_t> m_headers;
    unsigned m_generation = 0;
    double m_clock = 0;
    std::deque<Unit> m_ring;
    std::vector<std::uint8_t> m_titleCopy;
    // The headers of the Ogg link the copy began in.
    std::vector<std::uint8_t> m_copyHeaders;

    bool m_on = false;
    bool m_titleOnly = false;
    bool m_waitForTitle = false;
    std::vector<std::unique_ptr<Part>> m_parts;
};
