// The HTTP radio source filter (module VxHttpRadio.ax): connects to an ICY
// or HTTP stream on its own thread, reports each stream event through the
// caller's callback, offers MP3 or decoded Ogg Vorbis on its output pin and
// records the stream.
#include "platform/filters/IHttpRadioSource.h"

#include "platform/dshow/BaseFilter.h"
#include "platform/dshow/DShowGuids.h"
#include "platform/filters/IcyStream.h"
#include "platform/filters/ModuleServer.h"
#include "platform/filters/Mp3FrameParser.h"
#include "platform/filters/OggVorbisStream.h"
#include "platform/filters/RadioConnection.h"
#include "platform/filters/RadioOutputPin.h"
#include "platform/filters/RadioRecorder.h"
#include "platform/filters/StreamTitlePattern.h"
#include "platform/formats/OggPage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

namespace {

enum class StreamFormat { Unknown, Mp3, Ogg };

// How much of a stream without a content type is held back while its format is sought.
constexpr std::size_t kSniffBytes = 8192;
// Audio bytes in which a stream must show its first frame or page.
constexpr std::size_t kProbeBytes = 64 * 1024;
// Once the bitrate is known, the stream is read in batches of a fifth of a
// second (at most libcurl's receive buffer): far fewer wake-ups than one
// per packet, well inside the second of stream the output pin holds back
// at the start of a run.
constexpr int kReadBatchesPerSecond = 5;
constexpr std::size_t kMaxReadBatch = 16 * 1024;
// Size splitting is asked for in kilobytes; the recorder counts bytes.
constexpr long long kBytesPerKilobyte = 1024;

// One kbit/s is 125 bytes a second, so 128 kbit/s gives 16000 / 5 = 3200 bytes. An unknown rate
// gives 0, and from 656 kbit/s on the cap applies.
std::size_t ReadBatchFor(int kbps)
{
    return std::min(std::size_t(std::max(kbps, 0)) * 125 / kReadBatchesPerSecond, kMaxReadBatch);
}

StreamFormat FormatOfContentType(const std::string& type)
{
    // Parameters after a semicolon are dropped; without one, find returns npos and the whole text
    // is compared.
    std::string base = type.substr(0, type.find(';'));
    if (base == "audio/mpeg" || base == "audio/mp3" || base == "audio/x-mpeg" || base == "audio/mpeg3")
        return StreamFormat::Mp3;
    if (base == "application/ogg" || base == "audio/ogg" || base == "audio/x-ogg" || base == "audio/vorbis" ||
        base == "application/x-ogg")
        return StreamFormat::Ogg;
    return StreamFormat::Unknown;
}

// Bounded, terminated copy into a fixed field.
template <std::size_t N>
void CopyText(char (&field)[N], const std::string& text)
{
    std::size_t n = std::min(text.size(), N - 1);
    std::memcpy(field, text.data(), n);
    field[n] = 0;
}

bool IsHttpUrl(const std::string& url)
{
    std::string lower;
    for (char c : url.substr(0, 8))
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0;
}

// Callers change settings from their own threads, while the IRadioStreamSink methods run on the
// connection's thread. There the bytes pass from OnData through m_demux to OnAudio, on to the MP3
// or Ogg parser, and as whole units to both the recorder and the output pin. Three mutexes divide
// the shared state: the callback, the settings, and the stream facts copied into event records.
// Emit takes the callback mutex and then m_infoMutex, so it must not be called with m_infoMutex
// held.
class CHttpRadioSource : public CBaseFilter, public IHttpRadioSource, private IRadioStreamSink {
public:
    CHttpRadioSource() : CBaseFilter(CLSID_HttpRadioSource), m_pin(this), m_recorder([this](const RecorderEvent& e) {
                             OnRecorderEvent(e);
                         })
    {
    }
    // Ends the stream before any member is destroyed, and without a Stopped event.
    ~CHttpRadioSource() override { StopConnection(false); }

    DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override
    {
        if (out && iid == IID_IHttpRadioSource)
            return GetInterface(static_cast<IHttpRadioSource*>(this), out);
        return CBaseFilter::NonDelegatingQueryInterface(iid, out);
    }
    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int index) override { return index == 0 ? &m_pin : nullptr; }

    // IHttpRadioSource
    HRESULT GetStatus(BYTE* status) override
    {
        // The buffer needs room for four bytes; byte 2 is left as the caller had it.
        if (!status)
            return E_POINTER;
        status[0] = m_running ? 1 : 0;
        status[1] = m_connected ? 1 : 0;
        status[3] = m_recorder.IsRecording() ? 1 : 0;
        return S_OK;
    }
    HRESULT SetCallback(int, int, void* context, HttpRadioCallback callback) override
    {
        // Emit holds the same mutex during the call, so once this returns no other thread is still
        // inside the previous callback. The first two arguments are ignored.
        std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
        m_context = context;
        m_callback = callback;
        return S_OK;
    }
    HRESULT SetEvents(CEvent* ready, CEvent* stop) override
    {
        // The events are borrowed, not owned: they have to live until they are replaced here. They
        // are set under this mutex, so after the return the stream thread no longer touches the
        // old ones.
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_ready = ready;
        m_stop = stop;
        return S_OK;
    }
    HRESULT SetDefFileName(const char* name) override
    {
        if (!name)
            return E_POINTER;
        m_recorder.SetDefaultName(name);
        return S_OK;
    }
    HRESULT SetTrackSplitting(int mode, int value) override
    {
        // The value is ignored when splitting by title; a negative one is refused in the other
        // modes. For sizes, 2048 kilobytes reach the recorder as 2097152 bytes.
        if (mode == 0)
            m_recorder.SetSplitting(SplitMode::ByTitle, 0);
        else if (mode == 1 && value >= 0) // 0: no limit, the recording is never cut
            m_recorder.SetSplitting(SplitMode::ByTime, value);
        else if (mode == 2 && value >= 0) // kilobytes, as the station keeps its split size
            m_recorder.SetSplitting(SplitMode::BySize, value * kBytesPerKilobyte);
        else
            return E_INVALIDARG;
        return S_OK;
    }
    HRESULT Record(int on, BYTE recordTitle) override
    {
        if (on)
            m_recorder.Start(recordTitle != 0);
        else
            m_recorder.Stop();
        return S_OK;
    }
    HRESULT AddTrackFilterEntry(int kind, const char* text, int excludes) override
    {
        if (!text)
            return E_POINTER;
        // Kind 0 with an empty text clears the whole filter; kind 0 with any other text ends in
        // E_INVALIDARG below.
        if (kind == 0 && !*text) {
            m_recorder.ClearFilter();
            return S_OK;
        }
        // The field may come as the number 1 or 2 or as the character '1' or '2'.
        int field = kind == 1 || kind == '1' ? 1 : kind == 2 || kind == '2' ? 2 : 0;
        if (!field)
            return E_INVALIDARG;
        m_recorder.AddFilterEntry(field, text, excludes != 0);
        return S_OK;
    }
    HRESULT SetPathForSaving(const char* folder, const char* pattern) override
    {
        if (!folder || !pattern)
            return E_POINTER;
        m_recorder.SetFolder(folder, pattern);
        return S_OK;
    }
    HRESULT SetStreamTitlePattern(const char* pattern) override
    {
        if (!pattern)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        // OnMetaBlock copies the pattern for every block, so a change applies from the next title
        // block without reconnecting.
        m_titlePattern = pattern;
        return S_OK;
    }
    HRESULT SetPreceedingSucceedingTime(int preceding, int succeeding) override
    {
        m_recorder.SetOverlap(preceding, succeeding);
        return S_OK;
    }
    HRESULT SetUrl(const char* url) override
    {
        if (!url)
            return E_POINTER;
        // The URL is just stored; a running stream keeps its own until the next Connect.
        if (!IsHttpUrl(url))
            return E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        m_url = url;
        return S_OK;
    }
    HRESULT Connect() override
    {
        // The settings are copied so that the lock is free again before StopConnection: an ending
        // stream takes the same mutex in SignalStop, and waiting for it with the lock held would
        // block both threads.
        std::string url, client;
        {
            std::lock_guard<std::mutex> lock(m_settingsMutex);
            url = m_url;
            client = m_clientName;
        }
        if (url.empty())
            return E_FAIL;
        // The order matters: OnEnd of the old stream clears m_running, so the flag is set after
        // the stop, and before Start because the new stream may end at once.
        StopConnection(false);
        m_running = true;
        m_connection.Start(url, client, this);
        return S_OK;
    }
    HRESULT Disconnect() override
    {
        StopConnection(true);
        return S_OK;
    }
    HRESULT SetSaveTempCopies(int keep) override
    {
        m_recorder.SetKeepTitleCopy(keep != 0);
        return S_OK;
    }
    HRESULT AddIgnoreListEntry(const char* text, int) override
    {
        if (!text)
            return E_POINTER;
        m_recorder.SetIgnoreList(text);
        return S_OK;
    }
    // S_FALSE counts as success for SUCCEEDED, so a caller has to compare with S_OK.
    HRESULT CheckVersion(int version) override { return version == 3 ? S_OK : S_FALSE; }
    HRESULT SetClientName(const char* name) override
    {
        if (!name)
            return E_POINTER;
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        // Takes effect at the next Connect, which hands the connection a copy.
        m_clientName = CleanClientName(name);
        return S_OK;
    }
    HRESULT Reserved6() override { return E_NOTIMPL; }
    HRESULT Reserved8() override { return E_NOTIMPL; }
    HRESULT Reserved12() override { return E_NOTIMPL; }
    HRESULT Reserved14() override { return E_NOTIMPL; }
    HRESULT Reserved21() override { return E_NOTIMPL; }
    HRESULT Reserved23() override { return E_NOTIMPL; }
    HRESULT Reserved24() override { return E_NOTIMPL; }

private:
    void StopConnection(bool reportStop)
    {
        // Set before Stop because OnEnd reads it on the stream thread. True adds the Stopped event
        // and leaves the stop event alone; false omits Stopped, and a stream that had not yet
        // shown its format sets the stop event.
        m_reportStop = reportStop;
        m_connection.Stop();
    }

    // Stream thread from here on.
    void OnConnecting() override
    {
        // Everything known of an earlier stream goes before Connecting is emitted, so that record
        // carries no old name or bitrate. Forgetting the last title makes the first one of this
        // stream count as new even when the text is the same.
        m_format = StreamFormat::Unknown;
        m_reported = false;
        m_failure = 0;
        m_lastTitle.reset();
        m_pin.ClearStreamType();
        {
            std::lock_guard<std::mutex> lock(m_infoMutex);
            m_headers = {};
            m_rate = m_channels = m_bitrate = 0;
        }
        Emit(radioevent::Connecting);
    }

    bool OnHeaders(const icy::Headers& headers) override
    {
        {
            std::lock_guard<std::mutex> lock(m_infoMutex);
            m_headers = headers;
            m_bitrate = headers.bitrate;
        }
        // A missing content type is let through as Unknown and left to Sniff; a type that is given
        // but not listed is refused at once.
        m_format = FormatOfContentType(headers.contentType);
        if (m_format == StreamFormat::Unknown && !headers.contentType.empty())
            return Fail(radioevent::UnsupportedFormat);
        // The demuxer separates the audio from the title blocks placed at the interval named in
        // the headers, and passes both on through these callbacks.
        m_demux = std::make_unique<icy::CDemux>(
            headers.metaInterval, [this](const std::uint8_t* d, std::size_t n) { OnAudio(d, n); },
            [this](const std::string& block) { OnMetaBlock(block); });
        m_sniffed.clear();
        m_probed = 0;
        m_recorder.BeginStream(m_format == StreamFormat::Ogg ? ".ogg" : ".mp3",
                               headers.metaInterval > 0 || m_format == StreamFormat::Ogg);
        // With an unknown format the parser is made later, in Sniff.
        if (m_format != StreamFormat::Unknown)
            MakeParser();
        return true;
    }

    bool OnData(const std::uint8_t* data, std::size_t length) override
    {
        // The callbacks behind Feed return nothing, so a failure in them is left in m_failure and
        // passed to the connection by this return value.
        m_demux->Feed(data, length);
        return m_failure == 0;
    }

    void OnEnd(long errorEvent) override
    {
        // The recorder finishes first, so events it raises here come before Disconnected. An error
        // from the connection takes precedence over one found in the data.
        m_recorder.EndStream();
        long failure = errorEvent ? errorEvent : m_failure;
        if (failure)
            Emit(failure);
        // Releases a caller waiting for ready or stop when the stream ended before any format was
        // confirmed. After Disconnect this is left out, since the caller ended the stream itself.
        if (!m_reported && !m_reportStop)
            SignalStop();
        // The exchange pairs the events: Disconnected follows only where Connected was reported.
        if (m_connected.exchange(false))
            Emit(radioevent::Disconnected);
        m_mp3.reset();
        m_ogg.reset();
        // Cleared before Stopped is emitted, so a GetStatus call from that callback already shows
        // the stream as not running.
        m_running = false;
        if (m_reportStop)
            Emit(radioevent::Stopped);
    }

    // Reports nothing itself: OnEnd emits the stored event. It returns false so that OnHeaders can
    // pass the refusal straight on.
    bool Fail(long event)
    {
        m_failure = event;
        return false;
    }

    void SignalStop()
    {
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        if (m_stop)
            m_stop->Set();
    }

    // The format has to be known by now, because anything other than MP3 gets the Ogg parser.
    void MakeParser()
    {
        if (m_format == StreamFormat::Mp3) {
            m_mp3 = std::make_unique<CMp3FrameParser>(
                [this](const Mp3FrameHeader& h, const std::uint8_t* d, std::size_t n) { OnMp3Frame(h, d, n); });
            return;
        }
        COggVorbisStream::Sinks sinks;
        sinks.link = [this](int rate, int channels, int kbps, std::vector<std::uint8_t> headers,
                            const TitleParts& comments) { OnOggLink(rate, channels, kbps, std::move(headers), comments); };
        sinks.page = [this](const std::uint8_t* page, std::size_t n, const std::vector<std::int16_t>& pcm,
                            double seconds) {
            // The recorder keeps the compressed page as it came, while the pin gets the decoded
            // samples; these have 16 bits, hence two bytes per element.
            m_recorder.OnUnit(page, n, seconds);
            m_pin.DeliverUnit(reinterpret_cast<const std::uint8_t*>(pcm.data()), pcm.size() * 2, seconds);
        };
        m_ogg = std::make_unique<COggVorbisStream>(std::move(sinks));
    }

    // A stream without a content type shows its format in its first bytes:
    // an Ogg page or two MP3 frames in a row.
    void Sniff(const std::uint8_t* data, std::size_t length)
    {
        // Bytes pile up over several calls, since one delivery may be too short to show a page or
        // two frames.
        m_sniffed.insert(m_sniffed.end(), data, data + length);
        const std::size_t n = m_sniffed.size();
        if (formats::WholeOggPage(m_sniffed.data(), n))
            m_format = StreamFormat::Ogg;
        // Audio may begin in the middle of a frame, so each offset is tried. One header can occur
        // by chance, so a second must follow: a 417-byte frame at offset 100 is accepted once 100
        // + 417 + 4 = 521 bytes are held.
        for (std::size_t at = 0; m_format == StreamFormat::Unknown && at + 4 <= std::min(n, kSniffBytes); ++at) {
            auto first = ParseMp3FrameHeader(m_sniffed.data() + at);
            if (first && at + first->length + 4 <= n && formats::NextMpegHeaderFollows(m_sniffed.data() + at, *first))
                m_format = StreamFormat::Mp3;
        }
        if (m_format == StreamFormat::Unknown) {
            // Below the limit the bytes stay held and the next delivery continues the search.
            if (n >= kSniffBytes)
                Fail(radioevent::UnsupportedFormat);
            return;
        }
        MakeParser();
        // The held bytes are replayed so that the start of the stream is not lost. The format is
        // set and the parser exists by now, so OnAudio feeds them instead of coming back here.
        std::vector<std::uint8_t> held;
        held.swap(m_sniffed);
        OnAudio(held.data(), held.size());
    }

    void OnAudio(const std::uint8_t* data, std::size_t length)
    {
        // The demuxer may still hand over audio from the same delivery after a failure; it is
        // dropped.
        if (m_failure)
            return;
        if (m_format == StreamFormat::Unknown)
            return Sniff(data, length);
        // Sniffed bytes are counted when they are replayed. The limit covers a content type that
        // promises a format the data does not show, and no longer applies once the stream was
        // reported.
        m_probed += length;
        if (!m_reported && m_probed > kProbeBytes) {
            Fail(radioevent::UnsupportedFormat);
            return;
        }
        if (m_mp3)
            m_mp3->Feed(data, length);
        else if (m_ogg && !m_ogg->Feed(data, length))
            Fail(radioevent::UnsupportedFormat);
    }

    void OnMp3Frame(const Mp3FrameHeader& h, const std::uint8_t* data, std::size_t length)
    {
        // The first frame settles the media type, which the pin has to know before the first unit
        // is delivered.
        if (!m_reported)
            ReportConnected(MakeMp3MediaType(h.sampleRate, h.channels, h.bitrate), h.sampleRate, h.channels,
                            h.bitrate);
        // For example, 1152 samples at 44100 Hz last about 26 ms.
        double seconds = double(h.samples) / double(h.sampleRate);
        m_recorder.OnUnit(data, length, seconds);
        m_pin.DeliverUnit(data, length, seconds);
    }

    void OnOggLink(int rate, int channels, int kbps, std::vector<std::uint8_t> headers, const TitleParts& comments)
    {
        // A chained Ogg stream can bring several links. The recorder gets the new headers before
        // OnTitle, so it holds those of this link when the title changes; Connected is reported
        // for the first link only.
        m_recorder.SetStreamHeaders(std::move(headers));
        if (!m_reported)
            ReportConnected(MakePcmMediaType(WORD(channels), DWORD(rate), 16), rate, channels, kbps);
        // Ogg comments are put into the form of an ICY block: artist A and title B give
        // "StreamTitle='A - B';". The album is added to the comparison text, so a change of album
        // alone also counts as a new title.
        std::string joined = comments.artist.empty() ? comments.title : comments.artist + " - " + comments.title;
        OnTitle(comments, "StreamTitle='" + joined + "';", joined + '\n' + comments.album);
    }

    void ReportConnected(const CMediaType& type, int rate, int channels, int kbps)
    {
        // The pin type, the stream facts and the flags are all in place before Connected is
        // emitted, so the callback sees a complete state.
        m_pin.SetStreamType(type);
        {
            std::lock_guard<std::mutex> lock(m_infoMutex);
            m_rate = rate;
            m_channels = channels;
            // The bitrate from the headers is the one shown, while the read batch follows the
            // stream's own. With 128 in the headers and 192 in the frames, records say 128 and the
            // batch is 192 * 125 / 5 = 4800 bytes.
            if (!m_bitrate)
                m_bitrate = kbps;
            m_connection.SetReadBatch(ReadBatchFor(kbps ? kbps : m_bitrate)); // the stream's own rate first
        }
        m_reported = true;
        m_connected = true;
        Emit(radioevent::Connected);
        // Locked only after Emit has returned, because the callback may call a setter that takes
        // this mutex, which is not recursive.
        std::lock_guard<std::mutex> lock(m_settingsMutex);
        if (m_ready)
            m_ready->Set();
    }

    void OnMetaBlock(const std::string& block)
    {
        // The raw bytes are kept beside the UTF-8 text because OnTitle compares titles as they
        // were sent.
        const std::string raw = icy::StreamTitle(block);
        std::string title = icy::ToUtf8(raw);
        std::string pattern;
        {
            std::lock_guard<std::mutex> lock(m_settingsMutex);
            pattern = m_titlePattern;
        }
        // An empty title gives empty parts, which OnTitle reports as ClearTitle when it is a
        // change.
        TitleParts parts = title.empty() ? TitleParts{} : SplitStreamTitle(title, pattern);
        OnTitle(parts, icy::ToUtf8(block), raw);
    }

    // A title is new when its bytes as sent differ: the same text sent
    // again in another encoding is a new title event.
    void OnTitle(const TitleParts& parts, const std::string& metaText, const std::string& sent)
    {
        // An empty title is not recordable whatever the filter says. The same fill serves both
        // events below.
        bool recordable = !parts.Empty() && m_recorder.Accepts(parts);
        auto fill = [&](StreamInfoRecord& r) {
            CopyText(r.track[0].text, parts.artist);
            CopyText(r.track[1].text, parts.title);
            CopyText(r.track[2].text, parts.album);
            CopyText(r.meta.text, metaText);
            r.recordable = recordable ? 1 : 0;
        };
        // MetaData goes out for every block, repeated or not; the comparison below holds back just
        // the title event and the recorder.
        Emit(radioevent::MetaData, fill);
        // With no title seen yet the optional is empty, so even an empty first title passes as a
        // change.
        if (m_lastTitle && *m_lastTitle == sent)
            return;
        m_lastTitle = sent;
        // The title event precedes the call to the recorder, so recorder events caused by the new
        // title come after it.
        Emit(parts.Empty() ? radioevent::ClearTitle : radioevent::NewTitle, fill);
        m_recorder.OnTitle(parts);
    }

    // Carries a recorder event to the caller in the common record; the stream facts are added by
    // Emit.
    void OnRecorderEvent(const RecorderEvent& e)
    {
        Emit(e.code, [&](StreamInfoRecord& r) {
            CopyText(r.track[0].text, e.parts.artist);
            CopyText(r.track[1].text, e.parts.title);
            CopyText(r.track[2].text, e.parts.album);
            CopyText(r.fileName, e.fileName);
            r.recordValue1 = e.value1;
            r.recordValue2 = e.value2;
            r.saving = e.saving ? 1 : 0;
            r.recordingState = e.state;
        });
    }

    // Builds the record, lets fill add what is special to the event and calls back synchronously.
    // The default fill adds nothing.
    template <typename Fill = void (*)(StreamInfoRecord&)>
    void Emit(long code, Fill fill = [](StreamInfoRecord&) {})
    {
        std::lock_guard<std::recursive_mutex> lock(m_callbackMutex);
        if (!m_callback)
            return;
        // Zeroed so that fields no one fills read as 0 or empty text. The record is freed when
        // Emit returns, so the callback has to copy what it wants to keep.
        auto record = std::make_unique<StreamInfoRecord>();
        std::memset(record.get(), 0, sizeof(StreamInfoRecord));
        {
            // Released before the callback runs, so other threads can reach the stream facts
            // during a long call.
            std::lock_guard<std::mutex> info(m_infoMutex);
            CopyText(record->name, m_headers.name);
            CopyText(record->genre, m_headers.genre);
            CopyText(record->contentType, m_headers.contentType);
            // An unknown bitrate gives an empty text instead of "0".
            CopyText(record->bitrateText, m_bitrate ? std::to_string(m_bitrate) : std::string());
            record->bitrate = DWORD(m_bitrate);
            record->channels = DWORD(m_channels);
            record->sampleRate = DWORD(m_rate);
        }
        record->event = LONG(code);
        fill(*record);
        m_callback(record.get(), m_context);
    }

    CRadioOutputPin m_pin;
    // Recursive because a callback may call back into the filter, for instance SetCallback, on the
    // same thread.
    std::recursive_mutex m_callbackMutex;
    HttpRadioCallback m_callback = nullptr;
    void* m_context = nullptr;

    // Guards the event pointers and texts below, which callers write and the stream thread reads.
    std::mutex m_settingsMutex;
    CEvent* m_ready = nullptr;
    CEvent* m_stop = nullptr;
    std::string m_url, m_clientName, m_titlePattern = "%1 - %2";

    // Guards the facts below, written by the stream thread and read by Emit on whichever thread
    // raises an event.
    std::mutex m_infoMutex;
    icy::Headers m_headers;
    int m_rate = 0, m_channels = 0, m_bitrate = 0;

    CRadioRecorder m_recorder;
    // Atomic because GetStatus reads the flags without a lock.
    std::atomic<bool> m_connected{false};
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_reportStop{false};

    // Owned by the stream thread.
    StreamFormat m_format = StreamFormat::Unknown;
    // Unlike m_connected, this stays set after the stream has ended, until the next OnConnecting.
    bool m_reported = false;
    long m_failure = 0;
    // The last title as the stream sent it.
    std::optional<std::string> m_lastTitle;
    std::unique_ptr<icy::CDemux> m_demux;
    std::unique_ptr<CMp3FrameParser> m_mp3;
    std::unique_ptr<COggVorbisStream> m_ogg;
    std::vector<std::uint8_t> m_sniffed;
    std::size_t m_probed = 0;

    // Last: its thread ends before the members above go.
    CRadioConnection m_connection;
};

} // namespace

namespace module {

HRESULT CreateObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (clsid != CLSID_HttpRadioSource)
        return CLASS_E_CLASSNOTAVAILABLE;
    return CreateInstanceOf(new CModuleObject<CHttpRadioSource>(), iid, out);
}

// The module stays loaded once it was, so the next station loads nothing
// again. libcurl and its TLS library, which cost the most to load (as much
// CPU as several seconds of the stream itself), are set up once per
// process in the HTTP module, which stays in any case.
bool MayUnload()
{
    return false;
}

} // namespace module
