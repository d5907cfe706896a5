#include "platform/discdevice/CueBinImage.h"

#include "platform/win/AtomicFile.h"
#include "platform/win/FileIo.h"
#include "platform/win/ErrorText.h"
#include "platform/win/ResultFile.h"

#include "platform/discdevice/AudioDecoder.h"
#include "platform/discdevice/ProgressPace.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace CueBinImage {

namespace {

std::string Msf(uint32_t sector) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sector / (75 * 60), (sector / 75) % 60, sector % 75);
    return text;
}

std::string BaseName(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct FileCloser {
    void operator()(FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

struct CdioCloser {
    void operator()(CdIo_t* p) const { if (p) cdio_destroy(p); }
};
using Cdio = std::unique_ptr<CdIo_t, CdioCloser>;

// An image file or a drive; a FIFO or a socket, which libcdio would wait
// on, is none.
Cdio OpenImage(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) return Cdio(nullptr);
    cdio_loglevel_default = CDIO_LOG_ERROR;
    return Cdio(cdio_open(path.c_str(), DRIVER_UNKNOWN));
}

// Writes PCM into the bin, counting bytes against the whole job.
class BinSink {
public:
    BinSink(FILE* bin, const DravixEvents& events, const std::atomic<bool>& aborted, int64_t total)
        : m_bin(bin), m_events(events), m_aborted(aborted), m_total(total), m_pace(total) {}

    bool Put(const uint8_t* data, size_t size) {
        if (m_aborted) return false;
        if (std::fwrite(data, 1, size, m_bin) != size) { m_writeError = errno; return false; }
        m_done += int64_t(size);
        m_trackBytes += size;
        if (m_done > m_total) m_total = m_done;
        if (m_pace.Due(m_done)) m_events.Progress(DRAVIX_EVENT_WRITE_PROGRESS, m_done, m_total);
        return true;
    }
    // Pads the track to whole sectors; returns its sector count.
    uint32_t EndTrack() {
        static const uint8_t zeros[kSectorBytes] = {};
        size_t rest = m_trackBytes % kSectorBytes;
        if (rest) Put(zeros, kSectorBytes - rest);
        uint32_t sectors = uint32_t(m_trackBytes / kSectorBytes);
        m_trackBytes = 0;
        return sectors;
    }
    bool Silence(uint32_t sectors) {
        static const uint8_t zeros[kSectorBytes] = {};
        for (uint32_t i = 0; i < sectors; ++i)
            if (!Put(zeros, kSectorBytes)) return false;
        m_trackBytes = 0;
        return true;
    }
    int WriteError() const { return m_writeError; }
    void Finish() { m_events.Progress(DRAVIX_EVENT_WRITE_PROGRESS, m_total, m_total); }

private:
    FILE* m_bin;
    const DravixEvents& m_events;
    const std::atomic<bool>& m_aborted;
    int64_t m_total;
    int64_t m_done = 0;
    ProgressPace m_pace;
    uint64_t m_trackBytes = 0;
    int m_writeError = 0;
};

// The file of the run's own that becomes the bin: empty, or holding the
// bin's earlier content.
FILE* OpenResult(CResultFile& file, const std::string& bin, bool withEarlier = false) {
    if (FAILED(file.Open(bin))) return nullptr;
    std::error_code error;
    if (withEarlier && !std::filesystem::copy_file(bin, file.Path(), std::filesystem::copy_options::overwrite_existing, error)) {
        errno = error.value();
        return nullptr;
    }
    return std::fopen(file.Path().c_str(), withEarlier ? "r+b" : "wb");
}

// The earlier bin under a second name of the run's own ("<bin>.earlier-"
// with the process and a count; a name that stands is never taken), noted
// as unfinished before the name is made, so that a run killed while it
// stands leaves nothing the next start does not remove; when the note
// cannot be written no name is made, and NoteError() tells why. The name
// goes with the object unless the bin took it back.
class EarlierBin {
public:
    explicit EarlierBin(const std::string& bin) {
        const int fd = ::open(bin.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) return;
        static std::atomic<unsigned> count{0};
        for (int attempt = 0; attempt < 100 && m_name.empty(); ++attempt) {
            const std::string name = bin + ".earlier-" + std::to_string(::getpid()) + "-" + std::to_string(count++);
            if (!m_note.Note(name, fd)) {
                m_noteError = errno;
                break;
            }
            if (::link(bin.c_str(), name.c_str()) == 0) m_name = name;
            else if (errno != EEXIST) break;
        }
        ::close(fd);
    }
    ~EarlierBin() {
        if (!m_name.empty()) ::unlink(m_name.c_str());
    }
    EarlierBin(const EarlierBin&) = delete;
    EarlierBin& operator=(const EarlierBin&) = delete;

    bool Kept() const { return !m_name.empty(); }
    // The errno of a note that could not be written, else 0.
    int NoteError() const { return m_noteError; }
    // The bin takes the earlier one's content back.
    void Restore(const std::string& bin) {
        if (::rename(m_name.c_str(), bin.c_str()) == 0) m_name.clear();
    }

private:
    CUnfinishedFile m_note;
    std::string m_name;
    int m_noteError = 0;
};

// The bin, its samples synced, and its cue sheet take their names one right
// after the other: the cue sheet is written and synced beside its name
// first, then the new bin is renamed, then the cue sheet, and their folder
// is synced once. A killed run leaves the pair whole or its temporary files,
// never a whole bin without its cue sheet. A failure leaves no new bin: the earlier bin keeps a second name until the
// new cue sheet has its own, and takes its name back when that fails, so
// the earlier pair stays whole.
int SavePair(CResultFile& written, const std::string& bin, const std::string& cue, const std::vector<CueTrack>& toc,
             const CdTextEntry& discText, DravixResult& r) {
    CAtomicFile file;
    std::string text = CueText(BaseName(bin), toc, discText);
    if (FAILED(file.OpenNoted(cue)) || !file.Write(text.data(), text.size()) || !SyncFileAt(file.TempPath()))
        return r.FailErrno(cue);
    EarlierBin earlier(bin);
    // An earlier bin that cannot be noted under its second name keeps its
    // own: the save fails before the new bin takes it.
    if (earlier.NoteError()) {
        errno = earlier.NoteError();
        return r.FailErrno("cannot note the earlier " + bin + " as unfinished");
    }
    if (FAILED(written.Commit(false))) return r.FailErrno(bin);
    const HRESULT hr = file.CommitSynced();
    if (SUCCEEDED(hr)) return EN_SUCCESS;
    if (earlier.Kept()) earlier.Restore(bin);
    else ::unlink(bin.c_str());
    return r.Fail(EN_SYSTEM_CALL_FAILED, cue + ": " + GetSystemErrorText(hr));
}

int Stopped(const BinSink& sink, const std::string& bin, const std::string& detail, DravixResult& r) {
    if (sink.WriteError()) return r.Fail(EN_SYSTEM_CALL_FAILED, bin + ": " + std::strerror(sink.WriteError()),
                                         uint32_t(sink.WriteError()));
    if (detail == "stopped") return r.Fail(EN_USER_EXCEPTION, "the write was aborted");
    return r.Fail(EN_INVALID_INPUT_PARAMETER, detail);
}

uint32_t EndOf(const std::vector<CueTrack>& toc) {
    return toc.empty() ? 0 : toc.back().index1 + toc.back().sectors;
}

}  // namespace

std::string CueText(const std::string& binName, const std::vector<CueTrack>& tracks, const CdTextEntry& discText) {
    std::string text = CdText::CueLines(discText, "") + "FILE \"" + binName + "\" BINARY\n";
    char line[64];
    for (size_t i = 0; i < tracks.size(); ++i) {
        std::snprintf(line, sizeof line, "  TRACK %02zu %s\n", i + 1, tracks[i].data ? "MODE1/2352" : "AUDIO");
        text += line + CdText::CueLines(tracks[i].text, "    ");
        if (tracks[i].index0 < tracks[i].index1) text += "    INDEX 00 " + Msf(tracks[i].index0) + "\n";
        text += "    INDEX 01 " + Msf(tracks[i].index1) + "\n";
    }
    return text;
}

bool ReadToc(const std::string& cue, std::vector<CueTrack>& tracks, std::string& error, CdTextEntry* discText) {
    Cdio cd = OpenImage(cue);
    if (!cd) { error = cue + ": not a disc image libcdio can open"; return false; }
    track_t first = cdio_get_first_track_num(cd.get());
    track_t count = cdio_get_num_tracks(cd.get());
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) { error = cue + ": no tracks"; return false; }
    tracks.clear();
    for (track_t t = first; t < first + count; ++t) {
        CueTrack track;
        track.index1 = uint32_t(cdio_get_track_lsn(cd.get(), t));
        lsn_t pregap = cdio_get_track_pregap_lsn(cd.get(), t);
        track.index0 = pregap == CDIO_INVALID_LSN ? track.index1 : uint32_t(pregap);
        track.data = cdio_get_track_format(cd.get(), t) != TRACK_FORMAT_AUDIO;
        track.text = CdText::OfTrack(cd.get(), t);
        tracks.push_back(track);
    }
    if (discText) *discText = CdText::OfTrack(cd.get(), 0);
    lsn_t leadout = cdio_get_track_lsn(cd.get(), CDIO_CDROM_LEADOUT_TRACK);
    for (size_t i = 0; i < tracks.size(); ++i) {
        uint32_t end = i + 1 < tracks.size() ? tracks[i + 1].index0 : uint32_t(leadout);
        tracks[i].sectors = end > tracks[i].index1 ? end - tracks[i].index1 : 0;
    }
    return true;
}

int Write(const std::string& bin, const std::string& cue, const std::vector<AudioTrack>& tracks, bool append,
          const DravixEvents& events, const std::atomic<bool>& aborted, DravixResult& r) {
    std::vector<CueTrack> toc;
    std::string error;
    CdTextEntry discText;
    if (append && access(cue.c_str(), F_OK) == 0 && !ReadToc(cue, toc, error, &discText))
        return r.Fail(EN_INVALID_STATE, error);
    std::vector<AudioTags> tags;
    for (const AudioTrack& t : tracks) tags.push_back(AudioDecoder::ReadTags(t.path));
    if (toc.empty()) discText = CdText::OfDisc(tags);
    int64_t total = 0;
    std::vector<AudioDecoder::Measured> measured(tracks.size());
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AudioTrack& t = tracks[i];
        if (!AudioDecoder::Measure(t.path, measured[i], error)) return r.Fail(EN_INVALID_INPUT_PARAMETER, t.path + ": " + error);
        total += int64_t(measured[i].bytes) + int64_t(t.pregapSectors) * kSectorBytes;
    }
    // The bin takes its name only once it is whole, an open session's with
    // its earlier tracks copied first: a write that fails or is killed
    // leaves the disc as it was.
    CResultFile written;
    File f(OpenResult(written, bin, !toc.empty()));
    if (!f) return r.FailErrno(bin);
    if (std::fseek(f.get(), long(EndOf(toc)) * long(kSectorBytes), SEEK_SET) != 0) return r.FailErrno(bin);
    BinSink sink(f.get(), events, aborted, total);
    for (size_t i = 0; i < tracks.size(); ++i) {
        const AudioTrack& t = tracks[i];
        CueTrack track;
        track.text = CdText::OfTags(tags[i]);
        track.index0 = EndOf(toc);
        uint32_t pregap = toc.empty() ? 0 : t.pregapSectors;
        if (!sink.Silence(pregap)) return Stopped(sink, bin, "stopped", r);
        track.index1 = track.index0 + pregap;
        events.Raise(DRAVIX_EVENT_MARKER, nullptr, nullptr);
        if (!AudioDecoder::Decode(t.path, measured[i], [&](const uint8_t* d, size_t n) { return sink.Put(d, n); }, error))
            return Stopped(sink, bin, error == "stopped" ? error : t.path + ": " + error, r);
        track.sectors = sink.EndTrack();
        toc.push_back(track);
    }
    // The samples are on the disk before the cue sheet names their tracks.
    if (std::fflush(f.get()) != 0 || ftruncate(fileno(f.get()), off_t(EndOf(toc)) * kSectorBytes) != 0 ||
        !SyncAndClose(f.release()))
        return r.FailErrno(bin);
    sink.Finish();
    return SavePair(written, bin, cue, toc, discText, r);
}

namespace {

// The copy's sectors into the opened bin, then its cue sheet.
int CopyTracks(const std::string& source, const Cdio& cd, File& f, CResultFile& written, std::vector<CueTrack>& toc,
               const CdTextEntry& discText, const std::string& bin, const std::string& cue,
               const DravixEvents& events, const std::atomic<bool>& aborted, DravixResult& r) {
    uint32_t first = toc.front().index0, end = EndOf(toc);
    BinSink sink(f.get(), events, aborted, int64_t(end - first) * kSectorBytes);
    std::vector<uint8_t> block(kSectorBytes * 16);
    for (uint32_t lsn = first; lsn < end;) {
        uint32_t n = std::min<uint32_t>(16, end - lsn);
        if (cdio_read_audio_sectors(cd.get(), block.data(), lsn_t(lsn), n) != DRIVER_OP_SUCCESS)
            return r.Fail(EN_FAILURE, source + ": sectors could not be read");
        if (!sink.Put(block.data(), size_t(n) * kSectorBytes)) return Stopped(sink, bin, "stopped", r);
        lsn += n;
    }
    if (!SyncAndClose(f.release())) return r.FailErrno(bin);
    for (CueTrack& t : toc) { t.index0 -= first; t.index1 -= first; }
    sink.Finish();
    return SavePair(written, bin, cue, toc, discText, r);
}

}  // namespace

// A copy that fails or is aborted leaves no part of its image.
int Copy(const std::string& source, const std::string& bin, const std::string& cue,
         const DravixEvents& events, const std::atomic<bool>& aborted, DravixResult& r) {
    std::vector<CueTrack> toc;
    std::string error;
    CdTextEntry discText;
    if (!ReadToc(source, toc, error, &discText)) return r.Fail(EN_NOT_FOUND, error);
    for (const CueTrack& t : toc)
        if (t.data) return r.Fail(EN_NOT_IMPLEMENTED, source + ": data tracks in a cue image are not copied");
    Cdio cd = OpenImage(source);
    if (!cd) return r.Fail(EN_NOT_FOUND, source + ": not a disc image libcdio can open");
    // The bin takes its name only once it is whole.
    CResultFile written;
    File f(OpenResult(written, bin));
    if (!f) return r.FailErrno(bin);
    return CopyTracks(source, cd, f, written, toc, discText, bin, cue, events, aborted, r);
}

}  // namespace CueBinImage
