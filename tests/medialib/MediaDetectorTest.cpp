/*
 * Runs one detector over discs, disc images and media files and compares its answers with known
 * fixture contents or with what cd-info and ffprobe report. Tests share a fixture that opens a COM
 * apartment, sets the module folder and builds the detector; they then call AnalyzeA and query the
 * result. The queries describe the latest analysis, so the order of calls matters, and several
 * tests reuse the detector to show that old results are replaced. The last test swaps the DVD
 * source for a double that logs the paths it is asked to load.
 */
#include "medialib/DSLibFiltersManager.h"
#include "medialib/DSLibPlayerMediaDetector.h"
#include "platform/com/Apartment.h"
#include "platform/com/ClassRegistry.h"
#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/win/WideText.h"
#include "support/DetectorFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <regex>
#include <sstream>

namespace {

// The environment variable takes precedence, so the tests can run against a build tree elsewhere.
// An unset variable falls back to the parent of the program's folder, provided that path ends in a
// separator.
std::string BuildDir()
{
    const char* dir = std::getenv("MELODARA_BUILD_DIR");
    return dir ? dir : com::ProgramFolder() + "..";
}

class MediaDetectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // An empty path means the fixture folder is not there. Stopping here gives one clear
        // message instead of a failure per file later.
        ASSERT_FALSE(DetectorFile("").empty()) << "the detector fixtures could not be made";
        ASSERT_FALSE(DiscFile("").empty()) << "the disc fixtures could not be made";
        CDSLibFiltersManager::SetProgramFolder(BuildDir() + "/app");
        // Starts as a failure, so a constructor that reports nothing through the pointer is not
        // taken for a success.
        HRESULT hr = E_FAIL;
        m_detector = std::make_unique<CDSLibPlayerMediaDetector>(nullptr, &hr);
        ASSERT_EQ(S_OK, hr);
    }
    void TearDown() override
    {
        // The detector goes first because the COM objects it may hold need the apartment open.
        m_detector.reset();
        CoUninitialize();
    }

    // Also checks the length the call reports: it counts the characters without the closing zero,
    // as strlen does. The text is copied into the returned string, so the local buffer does not
    // escape.
    std::string KindText()
    {
        char text[64];
        int length = 0;
        EXPECT_EQ(S_OK, m_detector->GetSourceTypeText(text, sizeof(text), &length));
        EXPECT_EQ(int(std::strlen(text)), length);
        return text;
    }

    std::unique_ptr<CDSLibPlayerMediaDetector> m_detector;
};

struct KindCase {
    std::string path;
    GUID kind;
    const char* text;
    // Expected answers of IsDvd, IsMvr, IsAudioCd and IsMediaFile, in that order. "No" is S_FALSE,
    // which is also a success code, so the tests compare exact values and do not use SUCCEEDED.
    HRESULT dvd, mvr, cd, file;
};

// The rows share one detector and change kind from one to the next, so an answer left over from
// the previous path makes a row fail. Exactly one of the four questions is answered with S_OK in
// each row.
TEST_F(MediaDetectorTest, TellsTheKindOfEachFixture)
{
    EXPECT_EQ(S_OK, m_detector->IsMediaFile()) << "before any analysis";
    const KindCase cases[] = {
        {DiscFile("dvd"), SOURCETYPE_DVD, "DVD Source", S_OK, S_FALSE, S_FALSE, S_FALSE},
        {DiscFile("dvd.iso"), SOURCETYPE_DVD, "DVD Source", S_OK, S_FALSE, S_FALSE, S_FALSE},
        {DetectorFile("lower"), SOURCETYPE_DVD, "DVD Source", S_OK, S_FALSE, S_FALSE, S_FALSE},
        {DiscFile("disc.cue"), SOURCETYPE_AudioCD, "Audio-CD Source", S_FALSE, S_FALSE, S_OK, S_FALSE},
        {DetectorFile("dvdvr/DVD_RTAV"), SOURCETYPE_DVDVR, "MVR Source", S_FALSE, S_OK, S_FALSE, S_FALSE},
        {DetectorFile("tagged.wav"), MEDIASUBTYPE_WAVE, "Media file", S_FALSE, S_FALSE, S_FALSE, S_OK},
        {DetectorFile("tagged.mp3"), MEDIASUBTYPE_MPEG1Audio, "Media file", S_FALSE, S_FALSE, S_FALSE, S_OK},
        {DetectorFile("multi.mpg"), MEDIASUBTYPE_MPEG2_PROGRAM, "Media file", S_FALSE, S_FALSE, S_FALSE, S_OK},
        {DetectorFile("clip.mp4"), SOURCETYPE_MP4, "Media file", S_FALSE, S_FALSE, S_FALSE, S_OK},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(S_OK, m_detector->AnalyzeA(c.path.c_str()));
        GUID kind;
        ASSERT_EQ(S_OK, m_detector->GetSourceType(&kind));
        EXPECT_TRUE(kind == c.kind);
        EXPECT_EQ(c.text, KindText());
        EXPECT_EQ(c.dvd, m_detector->IsDvd());
        EXPECT_EQ(c.mvr, m_detector->IsMvr());
        EXPECT_EQ(c.cd, m_detector->IsAudioCd());
        EXPECT_EQ(c.file, m_detector->IsMediaFile());
        MediaInfo info;
        // Fills the record with a non-zero pattern first, so a size of 0 proves that the call
        // wrote it.
        std::memset(&info, 0x5A, sizeof(info));
        ASSERT_EQ(S_OK, m_detector->GetMediaInfo(&info));
        EXPECT_EQ(0u, info.size) << "the media record stays zero";
    }
    int length = 0;
    // A null buffer of size 0 asks for the length alone. The last row analysed was a media file,
    // and "Media file" has 10 characters. With the length pointer null as well, nothing could be
    // returned, hence E_POINTER.
    ASSERT_EQ(S_OK, m_detector->GetSourceTypeText(nullptr, 0, &length));
    EXPECT_EQ(10, length);
    EXPECT_EQ(E_POINTER, m_detector->GetSourceTypeText(nullptr, 0, nullptr));
}

TEST_F(MediaDetectorTest, ReadsTheDvdAsAuthored)
{
    LONG count = 0;
    EXPECT_EQ(E_FAIL, m_detector->GetTitleCount(&count)) << "no disc yet";
    ASSERT_EQ(S_OK, m_detector->AnalyzeA(DiscFile("dvd").c_str()));
    ASSERT_EQ(S_OK, m_detector->GetTitleCount(&count));
    ASSERT_EQ(2, count);
    struct Title {
        double seconds;
        int chapters;
        std::vector<LONG> formats;
    };
    // What the disc was authored with: a title of 6 seconds with 3 chapters and two audio streams,
    // then one of 4 seconds with a single chapter and one stream. Titles, chapters and streams are
    // numbered from 0.
    const Title titles[] = {{6, 3, {kDiscAudioAc3, kDiscAudioMpeg1}}, {4, 1, {kDiscAudioPcm}}};
    for (LONG t = 0; t < 2; ++t) {
        SCOPED_TRACE(t);
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, m_detector->GetTitleDuration(t, 0, &duration, 0));
        // Durations come in units of 100 ns, so 6 seconds is 60,000,000 and the factor 1e-7 turns
        // it back into 6.0.
        EXPECT_NEAR(titles[t].seconds, double(duration) * 1e-7, 0.1);
        LONG chapters = 0;
        ASSERT_EQ(S_OK, m_detector->GetChapterCount(t, &chapters));
        EXPECT_EQ(titles[t].chapters, chapters);
        LONGLONG sum = 0;
        for (LONG c = 0; c < chapters; ++c) {
            LONGLONG chapter = 0;
            ASSERT_EQ(S_OK, m_detector->GetChapterDuration(t, c, 0, &chapter));
            sum += chapter;
        }
        // The chapters must add up to the title, which catches a chapter that is left out or
        // counted twice even though single chapter lengths are not checked.
        EXPECT_NEAR(titles[t].seconds, double(sum) * 1e-7, 0.1);
        LONG streams = 0;
        ASSERT_EQ(S_OK, m_detector->GetAudioStreamCount(t, &streams));
        // Has to stop the test on a mismatch, because the loop below uses the stream number as an
        // index into formats.
        ASSERT_EQ(LONG(titles[t].formats.size()), streams);
        for (LONG s = 0; s < streams; ++s) {
            DiscAudioRecord record{};
            ASSERT_EQ(S_OK, m_detector->GetAudioStreamRecord(t, s, &record));
            // A stream authored as MPEG-1 audio may be reported under either MPEG code; the other
            // formats have to match exactly.
            if (titles[t].formats[std::size_t(s)] == kDiscAudioMpeg1)
                EXPECT_TRUE(record.format == kDiscAudioMpeg1 || record.format == kDiscAudioMpeg2);
            else
                EXPECT_EQ(titles[t].formats[std::size_t(s)], record.format);
            EXPECT_EQ(48000, record.sampleRate);
            EXPECT_EQ(2, record.channels);
        }
    }
}

TEST_F(MediaDetectorTest, ReadsTheCdTracksAsCdInfoDoes)
{
    std::string cue = DiscFile("disc.cue");
    ASSERT_EQ(S_OK, m_detector->AnalyzeA(cue.c_str()));
    std::string folder = cue.substr(0, cue.rfind('/'));
    // Changes into the folder first so that the cue sheet can be given by its bare name. Error
    // output is dropped and header, device and database sections are turned off, which leaves less
    // text for the row pattern to pass over.
    std::istringstream report(CommandOutput("cd '" + folder + "' && cd-info --no-header --no-device-info --no-cddb --cue-file disc.cue 2>/dev/null"));
    std::vector<long> starts;
    // Matches one row of the track table: track number, time, start sector, then "audio" or
    // "leadout". For "1: 00:02:00 000000 audio" the second group is 000000, which stol reads as
    // decimal 0.
    std::regex row(R"(^\s*(\d+): \S+\s+(\d+) (audio|leadout))");
    for (std::string line; std::getline(report, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row))
            starts.push_back(std::stol(m[2]));
    }
    // One track and the lead-out are the least that gives a length, since a track ends where the
    // next entry starts. For the same reason there is one chapter fewer than there are starts.
    ASSERT_GE(starts.size(), 2u);
    LONG chapters = 0;
    ASSERT_EQ(S_OK, m_detector->GetChapterCount(0, &chapters));
    ASSERT_EQ(LONG(starts.size() - 1), chapters);
    for (LONG c = 0; c < chapters; ++c) {
        LONGLONG duration = 0;
        ASSERT_EQ(S_OK, m_detector->GetChapterDuration(0, c, 0, &duration));
        // An audio CD has 75 sectors per second, so starts of 0 and 300 give 4.0 seconds. The
        // tolerance of 1.01 accepts a duration that is off by a whole second.
        double expected = double(starts[std::size_t(c) + 1] - starts[std::size_t(c)]) / 75.0;
        EXPECT_NEAR(expected, double(duration) * 1e-7, 1.01) << "track " << c + 1;
    }
}

struct StreamCase {
    const char* file;
    int audio, video;
    int tag; // of the first audio stream
};

// Stream counts and the first format tag come from the table, the frame rate is fixed at 25, and
// the remaining numbers are asked of the probe tool for the same file and stream. Stream names
// such as "a:0" and "v:0" count within their own kind, as the detector's indexes do.
TEST_F(MediaDetectorTest, ListsFileStreamsAsFfprobeSeesThem)
{
    const StreamCase cases[] = {
        {"tagged.wav", 1, 0, 1},      {"tagged.mp3", 1, 0, 0x55},   {"tagged.mp2", 1, 0, 0x50},
        {"tagged.ogg", 1, 0, 0x674F}, {"tagged.wma", 1, 0, 0x161}, {"multi.mpg", 2, 1, 0x2000},
        {"clip.mp4", 1, 1, 0xFF},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.file);
        std::string path = DetectorFile(c.file);
        ASSERT_EQ(S_OK, m_detector->AnalyzeA(path.c_str()));
        // A count of -1 cannot be a real answer, so a call that succeeds without writing is
        // noticed.
        int audio = -1, video = -1;
        ASSERT_EQ(S_OK, m_detector->GetAudioStreamCount(&audio));
        ASSERT_EQ(S_OK, m_detector->GetVideoStreamCount(&video));
        EXPECT_EQ(c.audio, audio);
        EXPECT_EQ(c.video, video);
        for (int i = 0; i < audio; ++i) {
            std::string stream = "a:" + std::to_string(i);
            AudioStreamInfo info, source;
            ASSERT_EQ(S_OK, m_detector->GetAudioStreamInfo(i, &info));
            ASSERT_EQ(S_OK, m_detector->GetSourceAudioStreamInfo(i, &source));
            // For these files the plain and the source query must give the same record, byte for
            // byte.
            EXPECT_EQ(0, std::memcmp(&info, &source, sizeof(info)));
            if (i == 0) {
                EXPECT_EQ(c.tag, info.formatTag);
            }
            EXPECT_EQ(ProbeNumber(path, stream, "channels"), info.channels);
            EXPECT_EQ(ProbeNumber(path, stream, "sample_rate"), info.samplesPerSec);
            EXPECT_NEAR(ProbeNumber(path, stream, "duration"), info.duration, 0.1);
        }
        for (int i = 0; i < video; ++i) {
            std::string stream = "v:" + std::to_string(i);
            VideoStreamInfo info;
            ASSERT_EQ(S_OK, m_detector->GetVideoStreamInfo(i, &info));
            EXPECT_EQ(ProbeNumber(path, stream, "width"), info.width);
            EXPECT_EQ(ProbeNumber(path, stream, "height"), info.height);
            EXPECT_NEAR(25.0, info.frameRate, 0.01);
            EXPECT_NEAR(ProbeNumber(path, stream, "duration"), info.duration, 0.1);
        }
        AudioStreamInfo untouched;
        std::memset(&untouched, 0x5A, sizeof(untouched));
        // The count itself is the first index past the end. For a file with no video that is index
        // 0, so the empty list is covered too.
        EXPECT_EQ(E_INVALIDARG, m_detector->GetAudioStreamInfo(audio, &untouched));
        VideoStreamInfo video0;
        std::memset(&video0, 0x5A, sizeof(video0));
        EXPECT_EQ(E_INVALIDARG, m_detector->GetSourceVideoStreamInfo(video, &video0));
        // Four bytes of the 0x5A fill: a refused index must leave the caller's size field as it
        // was.
        EXPECT_EQ(0x5A5A5A5Au, video0.size);
    }
}

TEST_F(MediaDetectorTest, AnMpegFileWithoutStreamsFailsAndResets)
{
    // A good file comes first so that there is a kind and a stream count to clear. After the
    // failure the queries still succeed, but they answer GUID_NULL, 0 streams and an empty text.
    ASSERT_EQ(S_OK, m_detector->AnalyzeA(DetectorFile("tagged.wav").c_str()));
    EXPECT_EQ(E_INVALIDARG, m_detector->AnalyzeA(DetectorFile("empty.mpg").c_str()));
    GUID kind;
    ASSERT_EQ(S_OK, m_detector->GetSourceType(&kind));
    EXPECT_TRUE(kind == GUID_NULL);
    int count = -1;
    ASSERT_EQ(S_OK, m_detector->GetAudioStreamCount(&count));
    EXPECT_EQ(0, count);
    EXPECT_EQ("", KindText());
    EXPECT_EQ(E_POINTER, m_detector->AnalyzeW(nullptr));
}

TEST_F(MediaDetectorTest, DamagedFilesGiveAClearResult)
{
    for (const char* file : {"cut.mp3", "cut.ogg", "cut.wma", "bogus-chunks.wav", "empty.wav", "empty.mp3"}) {
        SCOPED_TRACE(file);
        HRESULT hr = m_detector->AnalyzeA(DetectorFile(file).c_str());
        int count = -1;
        ASSERT_EQ(S_OK, m_detector->GetAudioStreamCount(&count));
        // Damaged input may be accepted or refused; both pass. What must hold is that the stream
        // count can still be asked for, and that a refused file reports no streams.
        if (FAILED(hr)) {
            EXPECT_EQ(0, count);
        }
    }
}

// A DVD source that refuses the path it is given first and takes the
// VIDEO_TS.IFO inside it.
std::vector<WideString> g_loads;

class CRefusingDvdSource : public CBaseFilter, public IFileSourceFilter {
public:
    CRefusingDvdSource() : CBaseFilter(CLSID_VxDvdSource) {}
    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IFileSourceFilter)
            return GetInterface(static_cast<IFileSourceFilter*>(this), out);
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }
    int GetPinCount() override { return 0; }
    CBasePin* GetPin(int) override { return nullptr; }
    HRESULT Load(const WCHAR* name, const AM_MEDIA_TYPE*) override
    {
        g_loads.emplace_back(name);
        // The first load since g_loads was last cleared fails and later ones succeed. The list is
        // global and not kept per object, so this holds even if the second attempt is made on a
        // new filter.
        return g_loads.size() == 1 ? E_FAIL : S_OK;
    }
    HRESULT GetCurFile(WCHAR**, AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    static HRESULT Create(IUnknown*, REFIID iid, void** out)
    {
        return CreateInstanceOf(new CRefusingDvdSource(), iid, out);
    }
};

TEST_F(MediaDetectorTest, ADvdWhoseLoadFailsIsTriedWithItsVideoTsIfo)
{
    TempDir empty;
    // An empty module folder offers no DVD source of its own, which leaves the double registered
    // on the next line.
    CDSLibFiltersManager::SetProgramFolder(empty.path());
    com::RegisterClass(CLSID_VxDvdSource, &CRefusingDvdSource::Create);
    g_loads.clear();
    EXPECT_EQ(S_OK, m_detector->AnalyzeA(DiscFile("dvd.iso").c_str()));
    EXPECT_EQ(S_OK, m_detector->IsDvd());
    ASSERT_EQ(2u, g_loads.size());
    // The second path must be the first with the file name appended, so the retry goes to the same
    // place and not to a newly worked out one.
    EXPECT_EQ(ToNarrowText(g_loads[0]) + "/VIDEO_TS.IFO", ToNarrowText(g_loads[1]));
    LONG count = 0;
    // The double adds just the file source interface to its base class, so the disc loads and
    // counts as a DVD while questions about its titles have nothing to answer them.
    EXPECT_EQ(E_NOINTERFACE, m_detector->GetTitleCount(&count)) << "the double has no information interface";
    // The registration outlives this fixture, so a later test would otherwise get the double for a
    // real disc. The module folder needs no such step, as SetUp sets it again.
    com::UnregisterClass(CLSID_VxDvdSource);
}

} // namespace
