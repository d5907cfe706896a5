/*
 * Operates an optical drive, or a file that libburn presents as one, through libburn. Handles on
 * the same address share one grab, and operations reach the drive through Drive(), which takes it
 * back after an eject. The write calls describe their content as a burn_disc of sessions and
 * tracks and give it to Burn, which has a BurnWriter carry it out and then frees it. Audio is
 * first decoded into temporary files that stay until the burn is over. Open has to succeed before
 * anything can be read or written, and Abort works through a flag that the long operations watch.
 */
#include "platform/discdevice/BurnDrive.h"

#include "platform/discdevice/AudioDecoder.h"
#include "platform/discdevice/BurnWriter.h"
#include "platform/discdevice/CueBinImage.h"
#include "platform/discdevice/GrabbedImage.h"
#include "platform/discdevice/IsoTree.h"
#include "platform/discdevice/ProgressPace.h"
#include "platform/win/ScopeGuard.h"
#include "platform/win/UnfinishedFiles.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <unistd.h>

using namespace burn;

// The process's grab of one drive, shared by its handles.
struct BurnGrab {
    // Null until the scan has succeeded, in which case the destructor has nothing to give back.
    burn_drive_info* info = nullptr;
    // False once Eject has released the drive. The info is kept so that Drive() can grab the same
    // drive again, and the destructor does not release it twice.
    bool loaded = true;
    ~BurnGrab() {
        if (!info) return;
        if (loaded) burn_drive_release(info->drive, 0);
        burn_drive_info_free(info);
    }
};

namespace {

// Held over both the lookup and the scan, so two handles opening the same address at once cannot
// both try to grab it.
std::mutex g_grabMutex;
// Weak, so the map does not keep a drive grabbed: it is released with its last handle. An expired
// entry is replaced by the next open of that address.
std::map<std::string, std::weak_ptr<BurnGrab>> g_grabs;

std::shared_ptr<BurnGrab> GrabDrive(const std::string& adr, std::string& error) {
    std::lock_guard<std::mutex> lock(g_grabMutex);
    if (auto grab = g_grabs[adr].lock()) return grab;
    auto grab = std::make_shared<BurnGrab>();
    // The final 1 lets libburn load the tray while grabbing.
    if (!BurnLibrary::Init() || burn_drive_scan_and_grab(&grab->info, const_cast<char*>(adr.c_str()), 1) <= 0) {
        // Cleared so that the destructor of this failed grab does not release a drive it never
        // held.
        grab->info = nullptr;
        error = adr + ": " + BurnLibrary::TakeMessages();
        return nullptr;
    }
    g_grabs[adr] = grab;
    return grab;
}

struct ProfileMap {
    int profile;
    int media;
};

// Several profiles may share one media code: 0x13 and 0x14 both give DRAVIX_MEDIA_DVDRW. A profile
// that is not listed is reported by MediaType as no medium.
const ProfileMap kProfiles[] = {
    {0x08, DRAVIX_MEDIA_CDROM}, {0x09, DRAVIX_MEDIA_CDR}, {0x0a, DRAVIX_MEDIA_CDRW},
    {0x10, DRAVIX_MEDIA_DVDROM}, {0x11, DRAVIX_MEDIA_DVDR}, {0x12, DRAVIX_MEDIA_DVDRAM},
    {0x13, DRAVIX_MEDIA_DVDRW}, {0x14, DRAVIX_MEDIA_DVDRW}, {0x15, DRAVIX_MEDIA_DVDR_DL},
    {0x16, DRAVIX_MEDIA_DVDR_DL}, {0x1a, DRAVIX_MEDIA_DVDPRW}, {0x1b, DRAVIX_MEDIA_DVDPR},
    {0x2b, DRAVIX_MEDIA_DVDPR_DL}, {0x40, DRAVIX_MEDIA_BDROM}, {0x41, DRAVIX_MEDIA_BDR},
    {0x43, DRAVIX_MEDIA_BDRE},
    {0xffff, DRAVIX_MEDIA_DVDRAM},  // a file drive's "stdio file"
};

// libburn's file drives: 2 random-access read-write, 4 read-only, 5
// write-only. They resemble a DVD-RAM; role 5 erases by truncating its file.
constexpr int kFileReadWrite = 2, kFileReadOnly = 4, kFileWriteOnly = 5;

// Asked by both Erase and DiscInfo, so what is reported as erasable is also what Erase accepts.
bool Erasable(burn_drive* d) {
    return burn_disc_erasable(d) || burn_drive_get_drive_role(d) == kFileWriteOnly;
}

uint8_t DiscStatus(burn_disc_status s) {
    switch (s) {
    case BURN_DISC_BLANK: return DRAVIX_DISC_BLANK;
    case BURN_DISC_APPENDABLE: return DRAVIX_DISC_APPENDABLE;
    case BURN_DISC_FULL: return DRAVIX_DISC_COMPLETE;
    default: return DRAVIX_DISC_OTHER;
    }
}

// Decoded tracks in temporary files of the run's own, each noted as
// unfinished while it stands (a start after a run killed midway removes
// it), removed with the object.
class DecodedTracks {
public:
    DecodedTracks() = default;
    // A second owner would unlink files that the first is still using.
    DecodedTracks(const DecodedTracks&) = delete;
    DecodedTracks& operator=(const DecodedTracks&) = delete;
    // The files are unlinked while their notes still exist; the members, notes included, are
    // destroyed only after this body.
    ~DecodedTracks() {
        for (const auto& track : m_tracks) unlink(track->path.c_str());
    }

    // The file the descriptor holds (removed with the others); false with
    // errno when its note cannot be written.
    bool Add(const std::string& path, int fd) {
        // The path is stored before the note is tried, so a file whose note fails is still
        // unlinked with the rest.
        m_tracks.push_back(std::make_unique<Track>());
        m_tracks.back()->path = path;
        return m_tracks.back()->note.Note(path, fd);
    }
    const std::string& Path(size_t i) const { return m_tracks[i]->path; }

private:
    struct Track {
        std::string path;
        CUnfinishedFile note;
    };
    // Each Track has its own allocation and keeps its address when the vector grows, so a note is
    // never moved.
    std::vector<std::unique_ptr<Track>> m_tracks;
};

int DecodeToTemp(const AudioTrack& track, const AudioDecoder::Measured& measured, DecodedTracks& out,
                 const DravixEvents& events, const std::atomic<bool>& aborted, DravixResult& r) {
    // An unset and an empty TMPDIR both fall back to /tmp.
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/dravix-track-XXXXXX";
    // mkstemp replaces the X's in path itself, so from here on path is the real name of a file
    // created for this track alone.
    int fd = mkstemp(path.data());
    if (fd < 0) return r.FailErrno(path);
    // No track is decoded un-noted: a kill would leave it for good.
    const bool noted = out.Add(path, fd);
    FILE* f = noted ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        // The failure is recorded before close, which could change errno. The descriptor is still
        // ours to close, since no FILE took it over.
        int en = r.FailErrno(noted ? path : "cannot note " + path + " as unfinished");
        close(fd);
        return en;
    }
    const uint64_t estimate = measured.bytes;
    std::string error;
    int64_t done = 0;
    ProgressPace pace{int64_t(estimate)};
    // The decoder delivers its output piece by piece to this sink. An abort or a short write
    // returns false, which ends the decoding.
    bool ok = AudioDecoder::Decode(track.path, measured, [&](const uint8_t* d, size_t n) {
        if (aborted || std::fwrite(d, 1, n, f) != n) return false;
        done += int64_t(n);
        // The estimate can be too low, so the total grows with the count: at 1,200 bytes done of
        // an estimated 1,000, it reports 1,200 of 1,200 and not more than the whole.
        if (pace.Due(done)) events.Progress(DRAVIX_EVENT_PROGRESS, done, std::max<int64_t>(done, int64_t(estimate)));
        return true;
    }, error);
    // Reported without asking the pace, which may have held back the last step.
    if (ok) events.Progress(DRAVIX_EVENT_PROGRESS, done, std::max<int64_t>(done, int64_t(estimate)));
    std::fclose(f);
    // An abort reaches Decode as a refused write, so the flag is checked first to give it its own
    // code instead of blaming the file.
    if (aborted) return r.Fail(EN_USER_EXCEPTION, "the write was aborted");
    return ok ? EN_SUCCESS : r.Fail(EN_INVALID_INPUT_PARAMETER, track.path + ": " + error);
}

// The CD-Text packs of an entry (title 0x80, performer 0x81) through set.
template <class Set> void SetCdText(const CdTextEntry& entry, Set set) {
    // The pairs point at the entry's strings. An empty text sets no pack at all.
    for (const auto& [type, text] : {std::pair{0x80, &entry.title}, std::pair{0x81, &entry.performer}}) {
        if (text->empty()) continue;
        std::string latin = CdText::Latin1(*text);
        set(type, reinterpret_cast<unsigned char*>(latin.data()), int(latin.size() + 1));
    }
}

}  // namespace

BurnDrive::BurnDrive(const DriveSpec& spec, const DravixEvents& events) : DiscDrive(spec, events) {}

BurnDrive::~BurnDrive() = default;

int BurnDrive::Open(DravixResult& r) {
    std::string error;
    m_grab = GrabDrive(m_spec.name, error);
    return m_grab ? EN_SUCCESS : r.Fail(EN_NOT_FOUND, error);
}

// The way to the drive for operations that need it ready. After an eject it grabs the drive again,
// loading the tray if it can. On null the reason is in r, and callers that return a status answer
// EN_INVALID_STATE.
burn_drive* BurnDrive::Drive(DravixResult& r) {
    if (!m_grab) { r.Fail(EN_INVALID_STATE, "the drive is not open"); return nullptr; }
    if (!m_grab->loaded) {
        if (burn_drive_grab(m_grab->info->drive, 1) <= 0) {
            r.Fail(EN_NOT_FOUND, BurnLibrary::TakeMessages());
            return nullptr;
        }
        // The flag lives in the shared grab, so the other handles on this drive see it as loaded
        // too.
        m_grab->loaded = true;
    }
    return m_grab->info->drive;
}

// Leaves the three strings as they are when the drive is not open.
void BurnDrive::Inquiry(std::string& vendor, std::string& product, std::string& revision) const {
    if (!m_grab) return;
    vendor = m_grab->info->vendor;
    product = m_grab->info->product;
    revision = m_grab->info->revision;
}

bool BurnDrive::HasProfile(int profile) const {
    // libburn fills up to 64 entries in each array, and the size must match that. The marks in
    // current are required by the call but play no part in the answer.
    int count = 0, profiles[64] = {};
    char current[64] = {};
    if (!m_grab || burn_drive_get_all_profiles(m_grab->info->drive, &count, profiles, current) <= 0) return false;
    for (int i = 0; i < count && i < 64; ++i)
        if (profiles[i] == profile) return true;
    return false;
}

DriveCapabilities BurnDrive::Capabilities() const {
    DriveCapabilities c;
    if (!m_grab) return c;
    const burn_drive_info& i = *m_grab->info;
    c.cdrRead = i.read_cdr;
    c.cdrwRead = i.read_cdrw;
    c.dvdromRead = i.read_dvdrom;
    c.dvdrRead = i.read_dvdr;
    c.dvdramRead = i.read_dvdram;
    c.testWrite = i.write_simulate;
    c.cdrWrite = i.write_cdr;
    c.cdrwWrite = i.write_cdrw;
    c.dvdrWrite = i.write_dvdr;
    c.dvdramWrite = i.write_dvdram;
    // The drive info has no fields for the DVD+ formats, so writing them is read from the profile
    // list: 0x1b is DVD+R and 0x1a DVD+RW. Reading them is also assumed of a drive that reads
    // DVD-ROM.
    c.dvdprWrite = HasProfile(0x1b);
    c.dvdprwWrite = HasProfile(0x1a);
    c.dvdprRead = c.dvdprWrite || i.read_dvdrom;
    c.dvdprwRead = c.dvdprwWrite || i.read_dvdrom;
    // A file drive gets its DVD-RAM abilities from its role: role 2 reads and writes, role 4 only
    // reads and role 5 only writes.
    const int role = burn_drive_get_drive_role(i.drive);
    if (role == kFileReadWrite || role == kFileReadOnly) c.dvdramRead = true;
    if (role == kFileReadWrite || role == kFileWriteOnly) c.dvdramWrite = true;
    return c;
}

// A blank or a full disc passes; only an empty or unready drive fails. DiscInfo, TrackInfo and
// GrabImage call this first because it goes through Drive(), after which they may use m_grab's
// drive directly.
int BurnDrive::TestUnitReady(DravixResult& r) {
    burn_drive* d = Drive(r);
    if (!d) return EN_INVALID_STATE;
    burn_disc_status s = burn_disc_get_status(d);
    if (s == BURN_DISC_EMPTY || s == BURN_DISC_UNREADY) return r.Fail(EN_NOT_FOUND, "no disc in " + m_spec.name);
    return EN_SUCCESS;
}

int BurnDrive::GetBufferUnderrunProtection(bool& enabled, bool& supported, DravixResult&) {
    // libburn switches the drive's protection on with each write; a writer supports it.
    supported = m_grab && (m_grab->info->write_cdr || m_grab->info->write_dvdr);
    // The stored wish counts only where the drive can write; without an open drive both answers
    // are false.
    enabled = supported && m_underrunProof;
    return EN_SUCCESS;
}

int BurnDrive::SetBufferUnderrunProtection(bool on, DravixResult&) {
    // Nothing is sent to the drive here; the next Burn passes the setting to its writer.
    m_underrunProof = on;
    return EN_SUCCESS;
}

int BurnDrive::SetSpeeds(uint32_t read, uint32_t write, uint32_t& applied, DravixResult& r) {
    burn_drive* d = Drive(r);
    if (!d) return EN_INVALID_STATE;
    // Requests of 0xFFFF and above mean no limit and are stored as 0, which libburn takes as the
    // fastest speed.
    m_readSpeed = read >= 0xFFFF ? 0 : read;
    m_writeSpeed = write >= 0xFFFF ? 0 : write;
    burn_drive_set_speed(d, int(m_readSpeed), int(m_writeSpeed));
    applied = uint32_t(burn_drive_get_write_speed(d));
    // The reported speed may be above the one asked for. A request for 2,000 on a drive reporting
    // 4,000 gives 2,000, while a request for 8,000 gives 4,000.
    if (m_writeSpeed && applied > m_writeSpeed) applied = m_writeSpeed;
    return EN_SUCCESS;
}

int BurnDrive::GetSpeeds(DriveSpeeds& speeds, DravixResult& r) {
    burn_drive* d = Drive(r);
    if (!d) return EN_INVALID_STATE;
    speeds.maxRead = uint32_t(burn_drive_get_read_speed(d));
    speeds.maxWrite = uint32_t(burn_drive_get_write_speed(d));
    // With no limit stored, the maximum is given as the current speed.
    speeds.read = m_readSpeed ? m_readSpeed : speeds.maxRead;
    speeds.write = m_writeSpeed ? m_writeSpeed : speeds.maxWrite;
    return EN_SUCCESS;
}

int BurnDrive::SendOPC(DravixResult& r) {
    // libburn calibrates the laser itself at the start of each write.
    return Drive(r) ? EN_SUCCESS : EN_INVALID_STATE;
}

int BurnDrive::Burn(burn_disc* disc, int blockBytes, bool closeDisc, DravixResult& r) {
    // Burn owns the disc from the call on, so it is freed on each return, also when the drive
    // cannot be had. Callers must not touch it afterwards.
    ScopeGuard freeDisc([disc] { FreeBurnDisc(disc); });
    burn_drive* d = Drive(r);
    if (!d) return EN_INVALID_STATE;
    BurnWriter writer(d, m_events, aborted);
    writer.target = m_spec.name;
    writer.underrunProof = m_underrunProof;
    writer.blockBytes = blockBytes;
    writer.closeDisc = closeDisc;
    return writer.Write(disc, r);
}

int BurnDrive::WriteTree(IsoTree& tree, DravixResult& r) {
    uint64_t size = 0;
    burn_source* source = tree.CreateWriteSource(size, r);
    if (!source) return EN_FAILURE;
    burn_disc* disc = BurnWriter::DataDisc(source);
    // The track took its own reference to the source, so dropping this one leaves the source alive
    // until the disc is freed.
    burn_source_free(source);
    // Burn runs to its end first; the tree then turns its code into the final one.
    return tree.WriteOutcome(Burn(disc, 2048, true, r), r);
}

int BurnDrive::WriteImage(const std::string& path, DravixResult& r) {
    // Only a name ending in exactly ".cue", with something before it, is read as a cue sheet. Any
    // other file is written byte for byte as one data track.
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".cue") == 0) {
        burn_disc* disc = burn_disc_create();
        burn_session* session = burn_session_create();
        burn_disc_add_session(disc, session, BURN_POS_END);
        unsigned char* packs = nullptr;
        int packCount = 0;
        burn::burn_source* fifo = nullptr;
        int ok = burn_session_by_cue_file(session, const_cast<char*>(path.c_str()), 0, &fifo, &packs, &packCount, 0);
        // The CD-Text packs handed back are not used here, but they belong to the caller and have
        // to be freed.
        if (packs) free(packs);
        // The disc holds its own reference to the session, so this is right on both the failing
        // and the succeeding path.
        burn_session_free(session);
        if (ok <= 0) {
            burn_disc_free(disc);
            return r.Fail(EN_INVALID_INPUT_PARAMETER, path + ": " + BurnLibrary::TakeMessages());
        }
        int en = Burn(disc, 2352, true, r);
        // Released only after Burn has returned, because the tracks draw their data through it.
        if (fifo) burn_source_free(fifo);
        return en;
    }
    burn::burn_source* source = burn_file_source_new(path.c_str(), nullptr);
    if (!source) return r.Fail(EN_INVALID_INPUT_PARAMETER, path + ": " + BurnLibrary::TakeMessages());
    burn_disc* disc = BurnWriter::DataDisc(source);
    burn_source_free(source);
    return Burn(disc, 2048, true, r);
}

int BurnDrive::WriteAudio(const std::vector<AudioTrack>& tracks, bool closeSession, DravixResult& r) {
    // Every file is measured before the first is read: a file that changes
    // while the burn reads the others fails it.
    std::vector<AudioDecoder::Measured> measured(tracks.size());
    std::string error;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (!AudioDecoder::Measure(tracks[i].path, measured[i], error))
            return r.Fail(EN_INVALID_INPUT_PARAMETER, tracks[i].path + ": " + error);
    // Lives until WriteAudio returns, and so outlasts the burn that reads its files. If a later
    // track fails to decode, the files already made are removed on the way out.
    DecodedTracks decoded;
    for (size_t i = 0; i < tracks.size(); ++i)
        if (int en = DecodeToTemp(tracks[i], measured[i], decoded, m_events, aborted, r)) return en;
    // The tags of all the tracks are gathered before the disc is built, since the disc's own entry
    // is derived from the whole set.
    std::vector<AudioTags> tags;
    for (const AudioTrack& t : tracks) tags.push_back(AudioDecoder::ReadTags(t.path));
    burn_disc* disc = burn_disc_create();
    burn_session* session = burn_session_create();
    burn_disc_add_session(disc, session, BURN_POS_END);
    SetCdText(CdText::OfDisc(tags), [session](int type, unsigned char* text, int length) {
        burn_session_set_cdtext(session, 0, type, nullptr, text, length, 0);
    });
    for (size_t i = 0; i < tracks.size(); ++i) {
        burn_track* track = burn_track_create();
        // The 1 pads the last sector with zeros. A track of 5,000 bytes takes three sectors of
        // 2,352, which is 7,056 bytes with 2,056 of padding.
        burn_track_define_data(track, 0, 0, 1, BURN_AUDIO);
        SetCdText(CdText::OfTags(tags[i]), [track](int type, unsigned char* text, int length) {
            burn_track_set_cdtext(track, 0, type, nullptr, text, length, 0);
        });
        // The pregap given for the first track is not used, and a zero on a later one leaves
        // libburn's default.
        if (i > 0 && tracks[i].pregapSectors) burn_track_set_pregap_size(track, int(tracks[i].pregapSectors), 0);
        burn::burn_source* source = burn_file_source_new(decoded.Path(i).c_str(), nullptr);
        burn_track_set_source(track, source);
        // Track, session and disc each hold a reference to what was added to them, so the local
        // ones are dropped as soon as they are handed on.
        burn_source_free(source);
        burn_session_add_track(session, track, BURN_POS_END);
        burn_track_free(track);
    }
    burn_session_free(session);
    // With closeSession false, the writer asks for a multi-session write, which leaves the disc
    // open for more.
    return Burn(disc, 2352, closeSession, r);
}

int BurnDrive::CloseSession(DravixResult& r) {
    // libburn closes the session at the end of each write.
    return Drive(r) ? EN_SUCCESS : EN_INVALID_STATE;
}

int BurnDrive::Eject(DravixResult& r) {
    burn_drive* d = Drive(r);
    if (!d) return EN_INVALID_STATE;
    // The 1 opens the tray as the drive is released. Marking it unloaded afterwards makes the next
    // Drive() on any handle grab it again.
    burn_drive_release(d, 1);
    m_grab->loaded = false;
    return EN_SUCCESS;
}

int BurnDrive::Erase(bool quick, DravixResult& r) {
    burn_drive* d = Drive(r);
    if (!d) return EN_INVALID_STATE;
    if (!Erasable(d)) return r.Fail(EN_INVALID_STATE, "the disc cannot be erased");
    // Discards older messages, so that a failure below quotes only those of this erase.
    BurnLibrary::TakeMessages();
    // libburn cannot stop a blanking drive: an abort is answered when the erase is over.
    burn_disc_erase(d, quick ? 1 : 0);
    while (burn_drive_get_status(d, nullptr) == BURN_DRIVE_SPAWNING) usleep(5000);
    // By now the erase has left its starting phase; until the drive is idle again, progress is
    // reported about five times a second.
    burn_progress p{};
    while (burn_drive_get_status(d, &p) != BURN_DRIVE_IDLE) {
        m_events.Progress(DRAVIX_EVENT_PROGRESS, p.sector, p.sectors);
        usleep(200000);
    }
    // Success is judged by the disc being blank afterwards. This comes before the abort check,
    // whose text promises a blank disc.
    if (burn_disc_get_status(d) != BURN_DISC_BLANK)
        return r.Fail(EN_FAILURE, "the erase failed: " + BurnLibrary::TakeMessages());
    if (aborted) return r.Fail(EN_USER_EXCEPTION, "the erase was aborted, but a drive cannot stop erasing: the disc is blank");
    return EN_SUCCESS;
}

int BurnDrive::MediaType() {
    // The caller has no place for an error, so this one is dropped and a failure reads as no
    // medium.
    DravixResult ignored(nullptr, 0, nullptr);
    burn_drive* d = Drive(ignored);
    int profile = 0;
    char name[80] = {};
    if (!d || burn_disc_get_profile(d, &profile, name) <= 0) return DRAVIX_MEDIA_NONE;
    for (const ProfileMap& p : kProfiles)
        if (p.profile == profile) return p.media;
    return DRAVIX_MEDIA_NONE;
}

int BurnDrive::DiscInfo(DRAVIX_DISC_INFO& info, DravixResult& r) {
    info = DRAVIX_DISC_INFO{};
    if (int en = TestUnitReady(r)) return en;
    burn_drive* d = m_grab->info->drive;
    info.mediaType = uint8_t(MediaType());
    info.status = DiscStatus(burn_disc_get_status(d));
    // Taken from the state of the whole disc, not read from the last session.
    info.lastSessionStatus = info.status;
    info.erasable = Erasable(d) ? 1 : 0;
    // When libburn offers no table of contents, the session, track and used-sector counts stay
    // zero.
    if (burn_disc* disc = burn_drive_get_disc(d)) {
        int sessions = 0;
        burn_session** list = burn_disc_get_sessions(disc, &sessions);
        info.sessions = uint8_t(sessions);
        for (int s = 0; s < sessions; ++s) {
            int count = 0;
            burn_track** tracks = burn_session_get_tracks(list[s], &count);
            for (int t = 0; t < count; ++t)
                info.audioTracks += burn_track_get_mode(tracks[t]) & BURN_AUDIO ? 1 : 0;
            info.lastTrack = uint8_t(info.lastTrack + count);
        }
        info.firstTrack = 1;
        info.usedSectors = uint32_t(burn_disc_get_sectors(disc));
        burn_disc_free(disc);
    }
    info.usedBytes = uint64_t(info.usedSectors) * 2048;
    off_t avail = burn_disc_available_space(d, nullptr);
    // The available space comes in bytes. With 1,000 used sectors and 4,096,000 bytes free, this
    // gives 2,000 free sectors and a capacity of 3,000.
    info.freeSectors = uint32_t(avail / 2048);
    info.capacitySectors = info.usedSectors + info.freeSectors;
    return EN_SUCCESS;
}

int BurnDrive::TrackInfo(int track, DRAVIX_TRACK_INFO& info, DravixResult& r) {
    info = DRAVIX_TRACK_INFO{};
    if (int en = TestUnitReady(r)) return en;
    burn_drive* d = m_grab->info->drive;
    // 255 does not name a recorded track but asks for the writable area: where the next write
    // would start and how much room it has.
    if (track == 255) {
        int lba = 0, nwa = 0;
        // The position query wants write options, so a set is made for it alone and freed at once.
        burn_write_opts* opts = burn_write_opts_new(d);
        int ok = burn_disc_track_lba_nwa(d, opts, 0, &lba, &nwa);
        burn_write_opts_free(opts);
        if (ok <= 0) return r.Fail(EN_NOT_FOUND, "the disc has no writable track");
        info.isBlank = 1;
        info.index0Address = info.startAddress = info.nextWritable = uint32_t(nwa);
        info.freeSectors = uint32_t(burn_disc_available_space(d, nullptr) / 2048);
        return EN_SUCCESS;
    }
    burn_disc* disc = burn_drive_get_disc(d);
    if (!disc) return r.Fail(EN_RANGE, "no such track");
    int sessions = 0, number = 0;
    burn_session** list = burn_disc_get_sessions(disc, &sessions);
    for (int s = 0; s < sessions; ++s) {
        int count = 0;
        burn_track** tracks = burn_session_get_tracks(list[s], &count);
        for (int t = 0; t < count; ++t) {
            // Numbers run on across sessions: after a first session of three tracks, track 4 is
            // the first of session 2.
            if (++number != track) continue;
            burn_toc_entry e{};
            burn_track_get_entry(tracks[t], &e);
            info.number = uint8_t(track);
            info.session = uint8_t(s + 1);
            info.isData = !(burn_track_get_mode(tracks[t]) & BURN_AUDIO);
            info.startAddress = info.index0Address = uint32_t(e.start_lba);
            info.sectors = uint32_t(e.track_blocks);
        }
    }
    burn_disc_free(disc);
    // Tracks count from 1, so a number still at zero means that none matched.
    return info.number ? EN_SUCCESS : r.Fail(EN_RANGE, "no such track");
}

int BurnDrive::WriteModes(bool& tao, bool& sao, bool& daoPQ, bool& daoRaw, DravixResult& r) {
    // Only stored drive information is read below, but an unopened or ungrabbable drive must still
    // fail.
    if (!Drive(r)) return EN_INVALID_STATE;
    const burn_drive_info& i = *m_grab->info;
    tao = i.tao_block_types != 0;
    sao = i.sao_block_types != 0;
    // RAW16 blocks carry the P and Q subchannels with each sector, RAW96R the raw data of all
    // subchannels.
    daoPQ = (i.raw_block_types & BURN_BLOCK_RAW16) != 0;
    daoRaw = (i.raw_block_types & BURN_BLOCK_RAW96R) != 0;
    return EN_SUCCESS;
}

int BurnDrive::GrabImage(const std::string& base, DravixResult& r) {
    if (int en = TestUnitReady(r)) return en;
    DRAVIX_TRACK_INFO first{};
    if (int en = TrackInfo(1, first, r)) return en;
    // The first track decides for the whole disc: audio is copied to a .bin with a .cue, data is
    // read through libburn into a single .iso.
    if (!first.isData)
        return CueBinImage::Copy(m_spec.name, base + ".bin", base + ".cue", m_events, aborted, r);
    burn_drive* d = m_grab->info->drive;
    int capacity = 0;
    if (burn_get_read_capacity(d, &capacity, 0) <= 0) return r.Fail(EN_FAILURE, BurnLibrary::TakeMessages());
    // libburn reads only from offsets that are multiples of 2,048. It reports the count in an
    // off_t, which is passed on as got.
    auto read = [d](int64_t offset, char* buffer, int64_t want, int64_t& got, DravixResult& result) -> int {
        off_t n = 0;
        if (burn_read_data(d, offset, buffer, off_t(want), &n, 0) <= 0)
            return result.Fail(EN_FAILURE, BurnLibrary::TakeMessages());
        got = n;
        return EN_SUCCESS;
    };
    // The capacity counts blocks, so 1,000 of them make an image of 2,048,000 bytes.
    return GrabbedImage::Write(base + ".iso", int64_t(capacity) * 2048, 32 * 2048, read, m_events, aborted, r);
}

void BurnDrive::Abort() {
    // The flag is set before the cancel, so a loop that sees the drive stop early already finds
    // the reason.
    aborted = true;
    if (m_grab && m_grab->loaded) burn_drive_cancel(m_grab->info->drive);
}
