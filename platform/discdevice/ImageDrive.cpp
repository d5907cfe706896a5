/*
 * Answers drive commands from plain files: the image at the drive's path and, for a writer, the
 * .cue and .bin with the same stem. Tray, open session and write speed cannot be read from those
 * files, so they sit in a process-wide map keyed by path, shared by the objects opened on that
 * path. Commands that need a writer or a disc check for it first, then work on the files. Data
 * burns go through libburn into a temporary result file, audio and cue sheets through CueBinImage,
 * and Toc reads the outcome back for the disc and track queries.
 */
#include "platform/discdevice/ImageDrive.h"

#include "platform/discdevice/BurnWriter.h"
#include "platform/discdevice/GrabbedImage.h"
#include "platform/discdevice/IsoTree.h"
#include "platform/win/FileIo.h"
#include "platform/win/ResultFile.h"
#include "platform/win/ScopeGuard.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

using namespace burn;

const uint32_t ImageDrive::kWriteSpeeds[4] = {7056, 5292, 3528, 1764};

namespace {

constexpr uint32_t kReadSpeed = 7056;
// The product is 737,280,000 bytes; an image of exactly that size still counts as a CD.
constexpr int64_t kCdBytes = 360000LL * 2048;  // more than this is a DVD-ROM image

// What the drives of the process share per image file: the tray and the session.
struct ImageState {
    bool ejected = false;
    bool sessionOpen = false;
    uint32_t writeSpeed = ImageDrive::kWriteSpeeds[0];
};

std::mutex g_stateMutex;
std::map<std::string, ImageState> g_states;

// Runs f on the path's state under the lock and returns its result by value. A path not seen
// before gets the defaults: tray closed, no open session, top speed. f must not call WithState
// itself, because the mutex is not recursive.
template <typename F>
auto WithState(const std::string& name, F f) {
    std::lock_guard<std::mutex> lock(g_stateMutex);
    return f(g_states[name]);
}

bool EndsWith(const std::string& s, const char* tail) {
    std::string t = tail;
    if (s.size() < t.size()) return false;
    return std::equal(t.begin(), t.end(), s.end() - t.size(),
                      [](char a, char b) { return std::tolower((unsigned char)a) == std::tolower((unsigned char)b); });
}

}  // namespace

ImageDrive::ImageDrive(const DriveSpec& spec, const DravixEvents& events, bool forUse)
    : DiscDrive(spec, events), m_forUse(forUse) {}

// Only a dot inside the last path component, and not its first character, starts an extension:
// "/a/disc.iso" gives "/a/disc", while "/a.b/disc" and "/a/.iso" come back unchanged.
std::string ImageDrive::Stem(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    bool hasExtension = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    return hasExtension ? path.substr(0, dot) : path;
}

int ImageDrive::Open(DravixResult&) {
    // Opening the drive for use closes its tray: an ejected image is back.
    if (m_forUse) WithState(m_spec.name, [](ImageState& s) { s.ejected = false; });
    return EN_SUCCESS;
}

void ImageDrive::Inquiry(std::string& vendor, std::string& product, std::string& revision) const {
    vendor = "Melodara";
    product = IsWriter() ? "Image Writer" : "Image Reader";
    revision = "1.0";
}

DriveCapabilities ImageDrive::Capabilities() const {
    DriveCapabilities c;
    c.cdrRead = c.cdrwRead = true;
    c.dvdromRead = c.dvdrRead = c.dvdramRead = c.dvdprRead = c.dvdprwRead = !IsWriter();
    c.cdrWrite = c.cdrwWrite = IsWriter();
    return c;
}

// A writer holds an audio disc when a cue sheet lies beside its image, so writing or deleting that
// sheet changes the answer. A reader is judged by name alone: whatever does not end in .iso, in
// either case, is read as a cue sheet.
bool ImageDrive::HoldsCue() const {
    return IsWriter() ? access(CueOf(m_spec.name).c_str(), F_OK) == 0 : !EndsWith(m_spec.name, ".iso");
}

int64_t ImageDrive::FileSize() const {
    struct stat st;
    return stat(m_spec.name.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// A writer with its tray closed has a disc even when its file does not exist yet, which is how a
// blank disc looks; a reader needs a readable file.
bool ImageDrive::Present() const {
    if (WithState(m_spec.name, [](ImageState& s) { return s.ejected; })) return false;
    return IsWriter() || access(m_spec.name.c_str(), R_OK) == 0;
}

int ImageDrive::TestUnitReady(DravixResult& r) {
    return Present() ? EN_SUCCESS : r.Fail(EN_NOT_FOUND, "no disc in " + m_spec.name);
}

int ImageDrive::GetBufferUnderrunProtection(bool& enabled, bool& supported, DravixResult&) {
    enabled = IsWriter() && m_underrunProof;
    supported = IsWriter();
    return EN_SUCCESS;
}

int ImageDrive::SetBufferUnderrunProtection(bool on, DravixResult& r) {
    if (int en = NeedWriter(r)) return en;
    m_underrunProof = on;
    return EN_SUCCESS;
}

int ImageDrive::SetSpeeds(uint32_t, uint32_t write, uint32_t& applied, DravixResult&) {
    if (!IsWriter()) { applied = 0; return EN_SUCCESS; }
    // The table descends, so the first speed not above the request is the fastest one allowed:
    // 4000 gives 3528. A request below the slowest, such as 1000, finds nothing and gets 1764.
    const uint32_t* pick = std::find_if(std::begin(kWriteSpeeds), std::end(kWriteSpeeds),
                                        [write](uint32_t s) { return s <= write; });
    applied = pick == std::end(kWriteSpeeds) ? kWriteSpeeds[3] : *pick;
    WithState(m_spec.name, [applied](ImageState& s) { s.writeSpeed = applied; });
    return EN_SUCCESS;
}

int ImageDrive::GetSpeeds(DriveSpeeds& speeds, DravixResult&) {
    speeds.read = speeds.maxRead = kReadSpeed;
    speeds.write = IsWriter() ? WithState(m_spec.name, [](ImageState& s) { return s.writeSpeed; }) : 0;
    speeds.maxWrite = IsWriter() ? kWriteSpeeds[0] : 0;
    return EN_SUCCESS;
}

int ImageDrive::SendOPC(DravixResult& r) { return NeedWriter(r); }

int ImageDrive::NeedWriter(DravixResult& r) const {
    return IsWriter() ? EN_SUCCESS : r.Fail(EN_SCSI_DEVICE_INVALID_TYPE, m_spec.name + " is a reader and cannot write");
}

int ImageDrive::NeedBlank(DravixResult& r) {
    if (int en = NeedWriter(r)) return en;
    if (int en = TestUnitReady(r)) return en;
    // A missing file has size -1 and passes as blank just like an empty one. The cue sheet is
    // checked too, because an audio disc keeps its tracks beside the image, which may itself be
    // empty.
    if (FileSize() > 0 || HoldsCue()) return r.Fail(EN_INVALID_STATE, "the disc in " + m_spec.name + " is not blank; erase it first");
    return EN_SUCCESS;
}

int ImageDrive::Blank(DravixResult& r) {
    if (truncate(m_spec.name.c_str(), 0) != 0 && errno != ENOENT) return r.FailErrno(m_spec.name);
    // For an image named disc.bin the bin path is the image itself, already emptied above;
    // skipping it keeps the file in place instead of deleting it. Parts that do not exist are no
    // error.
    for (const std::string& part : {CueOf(m_spec.name), BinOf(m_spec.name)})
        if (part != m_spec.name && unlink(part.c_str()) != 0 && errno != ENOENT) return r.FailErrno(part);
    WithState(m_spec.name, [](ImageState& s) { s.sessionOpen = false; });
    return EN_SUCCESS;
}

// The disc is written into a file of the run's own beside the image, which
// takes the image's name once the write has ended well (for a tree: every
// file read whole): a broken write, or a run killed midway, leaves the
// blank disc that was there, never a partial image, and nothing else at
// the image's path is touched.
int ImageDrive::BurnData(burn_source* source, const IsoTree* tree, DravixResult& r) {
    // The source belongs to this method from the call on and is freed on each way out, so callers
    // must not free it.
    ScopeGuard freeSource([source] { burn_source_free(source); });
    if (!BurnLibrary::Init()) return r.Fail(EN_FAILURE, "libburn could not be initialised");
    CResultFile written;
    if (FAILED(written.Open(m_spec.name))) return r.FailErrno(m_spec.name);
    burn_drive_info* info = nullptr;
    // The stdio: prefix makes libburn treat the temporary file as a pseudo-drive; the image's own
    // path is not opened for the burn.
    std::string adr = "stdio:" + written.Path();
    if (burn_drive_scan_and_grab(&info, const_cast<char*>(adr.c_str()), 0) <= 0)
        return r.Fail(EN_NOT_FOUND, adr + ": " + BurnLibrary::TakeMessages());
    // Declared after written, so it runs before written's destructor: the drive is released before
    // an uncommitted result is dropped.
    ScopeGuard release([info] {
        burn_drive_release(info->drive, 0);
        burn_drive_info_free(info);
    });
    burn_disc* disc = BurnWriter::DataDisc(source);
    BurnWriter writer(info->drive, m_events, aborted);
    writer.target = m_spec.name;
    writer.underrunProof = m_underrunProof;
    int en = writer.Write(disc, r);
    FreeBurnDisc(disc);
    if (tree) en = tree->WriteOutcome(en, r);
    if (en == EN_SUCCESS && FAILED(written.Commit())) return r.FailErrno(m_spec.name);
    return en;  // a result not committed goes with written
}

int ImageDrive::WriteTree(IsoTree& tree, DravixResult& r) {
    if (int en = NeedBlank(r)) return en;
    uint64_t size = 0;
    burn::burn_source* source = tree.CreateWriteSource(size, r);
    if (!source) return EN_FAILURE;
    return BurnData(source, &tree, r);
}

int ImageDrive::WriteImage(const std::string& path, DravixResult& r) {
    if (int en = NeedBlank(r)) return en;
    // A cue sheet describes tracks in a separate bin, so the pair is copied under this writer's
    // names; other files are burned as one data track through libburn.
    if (EndsWith(path, ".cue")) return CueBinImage::Copy(path, BinOf(m_spec.name), CueOf(m_spec.name), m_events, aborted, r);
    if (access(path.c_str(), R_OK) != 0) return r.FailErrno(path);
    burn::burn_source* source = burn_file_source_new(path.c_str(), nullptr);
    if (!source) return r.Fail(EN_INVALID_INPUT_PARAMETER, path + ": " + BurnLibrary::TakeMessages());
    return BurnData(source, nullptr, r);
}

int ImageDrive::WriteAudio(const std::vector<AudioTrack>& tracks, bool closeSession, DravixResult& r) {
    if (int en = NeedWriter(r)) return en;
    if (int en = TestUnitReady(r)) return en;
    // An open session is the one case where a disc that already has tracks may be written again;
    // the new tracks then follow the earlier ones.
    bool append = WithState(m_spec.name, [](ImageState& s) { return s.sessionOpen; });
    if (!append && (FileSize() > 0 || HoldsCue()))
        return r.Fail(EN_INVALID_STATE, "the disc in " + m_spec.name + " is not blank; erase it first");
    // A write that fails leaves the disc as it was: blank, or its earlier tracks.
    int en = CueBinImage::Write(BinOf(m_spec.name), CueOf(m_spec.name), tracks, append, m_events, aborted, r);
    if (en != EN_SUCCESS) return en;
    // Changed only after a successful write, so a failed one leaves the session as it was. With
    // closeSession false the next WriteAudio appends.
    WithState(m_spec.name, [closeSession](ImageState& s) { s.sessionOpen = !closeSession; });
    return EN_SUCCESS;
}

// Only the shared state changes, no file does; afterwards WriteAudio refuses the disc until it is
// erased, unless it is still blank.
int ImageDrive::CloseSession(DravixResult& r) {
    if (int en = NeedWriter(r)) return en;
    WithState(m_spec.name, [](ImageState& s) { s.sessionOpen = false; });
    return EN_SUCCESS;
}

int ImageDrive::Eject(DravixResult&) {
    WithState(m_spec.name, [](ImageState& s) { s.ejected = true; });
    return EN_SUCCESS;
}

int ImageDrive::Erase(bool, DravixResult& r) {
    if (int en = NeedWriter(r)) return en;
    if (int en = TestUnitReady(r)) return en;
    return Blank(r);
}

// A blank disc is a success with an empty list, which DiscInfo and TrackInfo rely on to recognise
// it.
int ImageDrive::Toc(std::vector<CueTrack>& tracks, DravixResult& r) const {
    tracks.clear();
    if (HoldsCue()) {
        std::string error;
        std::string cue = IsWriter() ? CueOf(m_spec.name) : m_spec.name;
        return CueBinImage::ReadToc(cue, tracks, error) ? EN_SUCCESS : r.Fail(EN_INVALID_RESPONSE, error);
    }
    int64_t size = FileSize();
    // An image without a cue sheet is one data track from sector 0, its size rounded up to whole
    // sectors: 5000 bytes give 3.
    if (size > 0) tracks.push_back(CueTrack{0, 0, uint32_t((size + 2047) / 2048), true, {}});
    return EN_SUCCESS;
}

int ImageDrive::MediaType() {
    if (!Present()) return DRAVIX_MEDIA_NONE;
    if (IsWriter()) return DRAVIX_MEDIA_CDRW;
    return !HoldsCue() && FileSize() > kCdBytes ? DRAVIX_MEDIA_DVDROM : DRAVIX_MEDIA_CDROM;
}

int ImageDrive::DiscInfo(DRAVIX_DISC_INFO& info, DravixResult& r) {
    info = DRAVIX_DISC_INFO{};
    if (int en = TestUnitReady(r)) return en;
    std::vector<CueTrack> tracks;
    if (int en = Toc(tracks, r)) return en;
    bool open = IsWriter() && WithState(m_spec.name, [](ImageState& s) { return s.sessionOpen; });
    info.mediaType = uint8_t(MediaType());
    info.status = tracks.empty() ? DRAVIX_DISC_BLANK : open ? DRAVIX_DISC_APPENDABLE : DRAVIX_DISC_COMPLETE;
    info.lastSessionStatus = info.status;
    info.erasable = IsWriter();
    info.firstTrack = 1;
    info.lastTrack = uint8_t(tracks.size());
    info.sessions = tracks.empty() ? 0 : 1;
    for (const CueTrack& t : tracks) {
        info.audioTracks += t.data ? 0 : 1;
        // Overwritten rather than summed, so it ends as the end of the last track and includes
        // gaps between tracks: a last track starting at 20000 with 15000 sectors gives 35000.
        info.usedSectors = t.index1 + t.sectors;
    }
    info.usedBytes = uint64_t(std::max<int64_t>(FileSize(), 0));
    // A writer's file has no fixed capacity, so the largest 32-bit value is reported; for a reader
    // capacity equals use, leaving no free sectors.
    info.capacitySectors = IsWriter() ? 0xFFFFFFFFu : info.usedSectors;
    info.freeSectors = info.capacitySectors - info.usedSectors;
    return EN_SUCCESS;
}

int ImageDrive::TrackInfo(int track, DRAVIX_TRACK_INFO& info, DravixResult& r) {
    info = DRAVIX_TRACK_INFO{};
    if (int en = TestUnitReady(r)) return en;
    std::vector<CueTrack> tracks;
    if (int en = Toc(tracks, r)) return en;
    uint32_t end = tracks.empty() ? 0 : tracks.back().index1 + tracks.back().sectors;
    // A blank disc in a writer is writable although no session has been opened on it yet.
    bool open = IsWriter() && (tracks.empty() || WithState(m_spec.name, [](ImageState& s) { return s.sessionOpen; }));
    // Number 255 asks for the track that would be written next. After three tracks ending at
    // sector 35000 it is number 4, starting at 35000; on a blank disc it is number 1 at sector 0.
    if (track == 255) {
        if (!open) return r.Fail(EN_NOT_FOUND, "the disc has no writable track");
        info.number = uint8_t(tracks.size() + 1);
        info.session = 1;
        info.isBlank = 1;
        info.index0Address = info.startAddress = info.nextWritable = end;
        info.freeSectors = 0xFFFFFFFFu - end;
        return EN_SUCCESS;
    }
    // The test against 1 comes first, so a negative number never reaches the unsigned comparison
    // or the index below.
    if (track < 1 || size_t(track) > tracks.size()) return r.Fail(EN_RANGE, "no such track");
    const CueTrack& t = tracks[size_t(track - 1)];
    info.number = uint8_t(track);
    info.session = 1;
    info.isData = t.data;
    info.index0Address = t.index0;
    info.startAddress = t.index1;
    info.sectors = t.sectors;
    return EN_SUCCESS;
}

int ImageDrive::WriteModes(bool& tao, bool& sao, bool& daoPQ, bool& daoRaw, DravixResult&) {
    tao = sao = daoPQ = IsWriter();
    daoRaw = false;
    return EN_SUCCESS;
}

int ImageDrive::CopyFile(const std::string& from, const std::string& to, DravixResult& r) {
    const int in = OpenRegularFile(from, O_RDONLY);
    if (in < 0) return r.FailErrno(from);
    auto read = [&](int64_t offset, char* buffer, int64_t want, int64_t& got, DravixResult& result) -> int {
        got = ::pread(in, buffer, size_t(want), off_t(offset));
        return got < 0 ? result.FailErrno(from) : EN_SUCCESS;
    };
    // The length comes from the drive's own image, not from the from argument, so from must be
    // that image, as it is in GrabImage. Taken once at the start, it also bounds the copy if the
    // file grows meanwhile.
    const int en = GrabbedImage::Write(to, FileSize(), 1 << 20, read, m_events, aborted, r);
    ::close(in);
    return en;
}

int ImageDrive::GrabImage(const std::string& base, DravixResult& r) {
    if (int en = TestUnitReady(r)) return en;
    // Without a cue sheet, an empty or missing image has nothing to grab; stopping here avoids
    // leaving an empty .iso.
    if (!HoldsCue() && FileSize() <= 0) return r.Fail(EN_INVALID_STATE, "the disc is blank");
    if (HoldsCue())
        return CueBinImage::Copy(IsWriter() ? CueOf(m_spec.name) : m_spec.name, base + ".bin", base + ".cue",
                                 m_events, aborted, r);
    return CopyFile(m_spec.name, base + ".iso", r);
}
