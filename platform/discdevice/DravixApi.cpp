// The library's calls: they find the handle's object, set up the error
// outputs of the call and hand over to the drive or the tree.
#include "platform/discdevice/Dravix.h"

#include "platform/discdevice/AudioDecoder.h"
#include "platform/discdevice/BurnDrive.h"
#include "platform/discdevice/DriveTable.h"
#include "platform/discdevice/ImageDrive.h"
#include "platform/discdevice/IsoTree.h"

#include <cstring>
#include <memory>

namespace {

// A null handle and a handle to a tree both come out as null, so one test in a caller covers both.
// The handle must not be closed yet, as the cast reads the object itself.
DiscDrive* AsDrive(DRAVIX_HANDLE h) { return dynamic_cast<DiscDrive*>(h); }
IsoTree* AsTree(DRAVIX_HANDLE h) { return dynamic_cast<IsoTree*>(h); }

// Cuts the text to size - 1 bytes and adds a zero: with size 260, a text of 300 bytes becomes 259
// bytes and the zero. A null buffer or a size of 0 returns early, which also keeps size - 1 from
// wrapping round.
void CopyOut(char* out, size_t size, const std::string& text) {
    if (!out || !size) return;
    size_t n = std::min(text.size(), size - 1);
    std::memcpy(out, text.data(), n);
    out[n] = 0;
}

void SetFlag(uint8_t* out, bool value) {
    if (out) *out = value ? 1 : 0;
}

// Puts the number together byte by byte, lowest first, so p needs no alignment and the host's byte
// order does not matter: 96 00 00 00 in hex gives 150.
uint32_t ReadU32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The path ends at the first zero or after 260 bytes, so a field filled to its end needs no zero.
std::string ReadPath(const uint8_t* p) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), 260));
}

// Runs a drive operation with the call's error outputs.
template <typename F>
int OnDrive(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail, F f) {
    DravixResult r(et, etSize, se, fail);
    // The constructor above clears the text and the failure block but not the system error. It is
    // set here, before the handle test, so a refused handle leaves no old values behind.
    r.SetSystemError(0);
    DiscDrive* d = AsDrive(h);
    if (!d) return r.Fail(EN_INVALID_INPUT_PARAMETER, "not a drive handle");
    return f(*d, r);
}

// A write: the abort flag of the last call is cleared first.
template <typename F>
int OnWrite(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail, F f) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        // The base Abort only sets this flag, so without the reset a request made during an
        // earlier write would still stand when this one starts.
        d.aborted = false;
        return f(d, r);
    });
}

template <typename F>
int OnTree(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, F f) {
    DravixResult r(et, etSize, se);
    r.SetSystemError(0);
    IsoTree* t = AsTree(h);
    if (!t) return r.Fail(EN_INVALID_INPUT_PARAMETER, "not a file tree handle");
    return f(*t, r);
}

// Decodes the caller's packed list: a 4-byte count, then entries of DRAVIX_TRACKLIST_ENTRY bytes,
// so entry 2 starts at 4 + 2 * DRAVIX_TRACKLIST_ENTRY. No pregap is read and each track gets 0.
// The list must not be null; the caller tests that first.
std::vector<AudioTrack> TracksOfList(const void* list) {
    const uint8_t* p = static_cast<const uint8_t*>(list);
    // A larger count is cut to the maximum without an error, which bounds how far the loop reads.
    uint32_t count = std::min<uint32_t>(ReadU32(p), DRAVIX_TRACKLIST_MAX);
    std::vector<AudioTrack> tracks;
    for (uint32_t i = 0; i < count; ++i)
        tracks.push_back(AudioTrack{ReadPath(p + 4 + DRAVIX_TRACKLIST_ENTRY * i + DRAVIX_TRACKLIST_PATH), 0});
    return tracks;
}

std::vector<AudioTrack> TracksOfSession(const void* layout) {
    const uint8_t* p = static_cast<const uint8_t*>(layout);
    uint32_t count = std::min<uint32_t>(ReadU32(p), DRAVIX_SESSION_MAX);
    std::vector<AudioTrack> tracks;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* e = p + 4 + DRAVIX_SESSION_ENTRY * i;
        tracks.push_back(AudioTrack{ReadPath(e + DRAVIX_SESSION_PATH), ReadU32(e + DRAVIX_SESSION_PREGAP)});
    }
    return tracks;
}

// An empty list is refused inside the lambda, so a bad drive handle is reported ahead of it. The
// lambda runs before OnWrite returns, which keeps its references to the arguments valid.
int WriteTracks(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
                const std::vector<AudioTrack>& tracks, bool close) {
    return OnWrite(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (tracks.empty()) return r.Fail(EN_INVALID_INPUT_PARAMETER, "the track list is empty");
        return d.WriteAudio(tracks, close, r);
    });
}

// Two handles are tested: OnDrive refuses a bad drive first, then the lambda refuses a bad tree,
// so with both wrong the caller sees the message about the drive.
int WriteTree(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail, DRAVIX_HANDLE tree) {
    return OnWrite(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        IsoTree* t = AsTree(tree);
        if (!t) return r.Fail(EN_INVALID_INPUT_PARAMETER, "not a file tree handle");
        return d.WriteTree(*t, r);
    });
}

// Goes by the ending alone and ignores case: A.ISO and disc.cue are images, anything else counts
// as audio. The path must not be null.
bool IsAudioFile(const char* path) {
    std::string p = path;
    auto ends = [&](const char* tail) {
        size_t n = std::strlen(tail);
        // The length test comes first: for a path shorter than the ending, size() - n would wrap
        // round and point outside the string.
        return p.size() >= n && strcasecmp(p.c_str() + p.size() - n, tail) == 0;
    };
    return !ends(".iso") && !ends(".cue");
}

}  // namespace

// Scans afresh on each call; finding no drive is still a success. Scan returns a copy with the
// table's lock released, so the callback may look up a device name without blocking on that lock.
int Dravix_EnumerateDevices(int, int, DRAVIX_EVENT_CALLBACK cb, void* user) {
    for (const DriveSpec& spec : DriveTable::Scan()) {
        // The record lives for one pass of the loop, so a callback that needs it later must copy
        // it.
        DRAVIX_DEVICE_RECORD record{};
        record.kind = spec.kind;
        std::memcpy(record.address, spec.address.data(), 4);
        CopyOut(record.name, sizeof record.name, spec.name);
        if (cb) cb(DRAVIX_EVENT_DEVICE_FOUND, user, &record, nullptr);
    }
    return EN_SUCCESS;
}

int Dravix_Close(DRAVIX_HANDLE* h) {
    if (!h) return EN_INVALID_INPUT_PARAMETER;
    // Drives and trees are both destroyed here. Deleting null does nothing, so closing the same
    // variable twice is harmless, but other copies of the handle are not reset and must not be
    // used again.
    delete *h;
    *h = nullptr;
    return EN_SUCCESS;
}

int Dravix_GetDeviceName(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, char name[260]) {
    DriveSpec spec;
    // Emptied first, so a failed lookup or a name that is too long leaves an empty string instead
    // of old content.
    CopyOut(name, 260, "");
    if (!DriveTable::Find({ha, path, target, lun}, spec)) return EN_NOT_FOUND;
    if (spec.name.size() >= 260) return EN_PATH_TOO_LONG;
    CopyOut(name, 260, spec.name);
    return EN_SUCCESS;
}

// On entry *size is the buffer's size, on return the size needed with the final zero. /dev/sr0 has
// 8 characters and needs 9 bytes, so a size of 8 fails and comes back as 9. A null name asks for
// the size and also returns EN_PATH_TOO_LONG.
int Dravix_GetDeviceNameEx(uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, char* name, uint32_t* size) {
    if (!size) return EN_INVALID_INPUT_PARAMETER;
    DriveSpec spec;
    if (!DriveTable::Find({ha, path, target, lun}, spec)) return EN_NOT_FOUND;
    uint32_t needed = uint32_t(spec.name.size() + 1);
    // Worked out before *size is overwritten on the next line, after which the buffer's own size
    // is gone.
    bool fits = name && *size >= needed;
    *size = needed;
    if (!fits) return EN_PATH_TOO_LONG;
    std::memcpy(name, spec.name.c_str(), needed);
    return EN_SUCCESS;
}

int Dravix_GetWAVSize(const char* path, char* et, int etSize, uint32_t* se, uint32_t* size) {
    DravixResult r(et, etSize, se);
    r.SetSystemError(0);
    if (!path || !size) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no file or no size given");
    *size = 0;
    uint64_t bytes = 0;
    std::string error;
    if (!AudioDecoder::EstimateSize(path, bytes, error)) return r.Fail(EN_INVALID_INPUT_PARAMETER, std::string(path) + ": " + error);
    // The size is handed out in 32 bits, so 4294967295 is the largest that fits; 4294967296 would
    // become 0 in the cast below.
    if (bytes > 0xFFFFFFFFull) return r.Fail(EN_FILE_TOO_BIG, std::string(path) + ": too long for an audio CD");
    *size = uint32_t(bytes);
    // Success leaves 1 in the system error output, while Fail puts 0 there, so a nonzero value
    // here is no error.
    r.SetSystemError(1);
    return EN_SUCCESS;
}

int Dravix_CdvdBurnerGrabber_Create(DRAVIX_HANDLE* h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    DRAVIX_EVENT_CALLBACK cb, void* user, uint8_t ha, uint8_t path, uint8_t target, uint8_t lun, int mode) {
    DravixResult r(et, etSize, se, fail);
    r.SetSystemError(0);
    if (!h) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no handle given");
    *h = nullptr;
    DriveSpec spec;
    if (!DriveTable::Find({ha, path, target, lun}, spec)) return r.Fail(EN_NOT_FOUND, "no drive at this address");
    DravixEvents events{cb, user};
    std::unique_ptr<DiscDrive> drive;
    // Both image kinds share ImageDrive, and the open mode matters only to them; a real drive is
    // built without it.
    if (spec.kind == DRAVIX_DRIVE_REAL) drive = std::make_unique<BurnDrive>(spec, events);
    else drive = std::make_unique<ImageDrive>(spec, events, mode == DRAVIX_OPEN_USE);
    // A nonzero code is a failure: the unique_ptr then destroys the drive and the caller's handle
    // stays null. Only an opened drive passes to the caller, who ends it with Dravix_Close.
    if (int en = drive->Open(r)) return en;
    *h = drive.release();
    return EN_SUCCESS;
}

int Dravix_CdvdBurnerGrabber_Inquiry(DRAVIX_HANDLE h, char vendor[1024], char product[1024], char revision[1024], int* type) {
    DiscDrive* d = AsDrive(h);
    if (!d) return EN_INVALID_INPUT_PARAMETER;
    std::string v, p, rev;
    d->Inquiry(v, p, rev);
    CopyOut(vendor, 1024, v);
    CopyOut(product, 1024, p);
    CopyOut(revision, 1024, rev);
    if (type) *type = 5;  // a CD/DVD device
    return EN_SUCCESS;
}

int Dravix_CdvdBurnerGrabber_GetCapabilities(DRAVIX_HANDLE h, uint8_t* cdrRead, uint8_t* cdrwRead,
    uint8_t* dvdromRead, uint8_t* dvdrRead, uint8_t* dvdramRead, uint8_t* testWrite, uint8_t* cdrWrite,
    uint8_t* cdrwWrite, uint8_t* dvdrWrite, uint8_t* dvdramWrite) {
    DiscDrive* d = AsDrive(h);
    if (!d) return EN_INVALID_INPUT_PARAMETER;
    DriveCapabilities c = d->Capabilities();
    SetFlag(cdrRead, c.cdrRead);
    SetFlag(cdrwRead, c.cdrwRead);
    SetFlag(dvdromRead, c.dvdromRead);
    SetFlag(dvdrRead, c.dvdrRead);
    SetFlag(dvdramRead, c.dvdramRead);
    SetFlag(testWrite, c.testWrite);
    SetFlag(cdrWrite, c.cdrWrite);
    SetFlag(cdrwWrite, c.cdrwWrite);
    SetFlag(dvdrWrite, c.dvdrWrite);
    SetFlag(dvdramWrite, c.dvdramWrite);
    return EN_SUCCESS;
}

// Returns 1 for success and 0 for a bad handle, the reverse of GetCapabilities, where success is
// 0. After a 0 the flags are untouched.
uint8_t Dravix_CdvdBurnerGrabber_GetCapabilitiesEx(DRAVIX_HANDLE h, uint8_t* dvdprRead, uint8_t* dvdprwRead,
    uint8_t* dvdprWrite, uint8_t* dvdprwWrite) {
    DiscDrive* d = AsDrive(h);
    if (!d) return 0;
    DriveCapabilities c = d->Capabilities();
    SetFlag(dvdprRead, c.dvdprRead);
    SetFlag(dvdprwRead, c.dvdprwRead);
    SetFlag(dvdprWrite, c.dvdprWrite);
    SetFlag(dvdprwWrite, c.dvdprwWrite);
    return 1;
}

int Dravix_CdvdBurnerGrabber_TestUnitReady(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail) {
    return OnDrive(h, et, etSize, se, fail, [](DiscDrive& d, DravixResult& r) { return d.TestUnitReady(r); });
}

int Dravix_CdvdBurnerGrabber_GetBufferUnderrunProtection(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, uint8_t* enabled, uint8_t* supported) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        bool on = false, can = false;
        int en = d.GetBufferUnderrunProtection(on, can, r);
        SetFlag(enabled, on);
        SetFlag(supported, can);
        return en;
    });
}

int Dravix_CdvdBurnerGrabber_SetBufferUnderrunProtection(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, int on) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) { return d.SetBufferUnderrunProtection(on != 0, r); });
}

int Dravix_CdvdBurnerGrabber_SetSpeeds(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    uint32_t read, uint32_t write) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        uint32_t applied = 0;
        return d.SetSpeeds(read, write, applied, r);
    });
}

// The speed in *read is both request and answer. SetSpeeds takes the two speeds together, so the
// current write speed is fetched first and passed back. The second GetSpeeds then replaces the
// request with the speed the drive reports; after a failure *read is unchanged.
int Dravix_CdvdBurnerGrabber_SetReadSpeed(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    uint32_t* read) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!read) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no speed given");
        DriveSpeeds now;
        uint32_t applied = 0;
        if (int en = d.GetSpeeds(now, r)) return en;
        if (int en = d.SetSpeeds(*read, now.write, applied, r)) return en;
        if (int en = d.GetSpeeds(now, r)) return en;
        *read = now.read;
        return int(EN_SUCCESS);
    });
}

int Dravix_CdvdBurnerGrabber_GetWriteSpeedDescr(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, uint32_t* size, void* block) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!size) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no size given");
        // A null block asks for the size only and does not touch the drive. The cast is there
        // because the returns of a lambda must agree in type and Fail returns int.
        if (!block) { *size = sizeof(DRAVIX_WRITE_SPEED_DESCR); return int(EN_SUCCESS); }
        if (*size < sizeof(DRAVIX_WRITE_SPEED_DESCR)) return r.Fail(EN_RANGE, "the block is too small");
        DriveSpeeds now;
        if (int en = d.GetSpeeds(now, r)) return en;
        DRAVIX_WRITE_SPEED_DESCR descr{1, now.write, now.maxWrite, now.write};
        std::memcpy(block, &descr, sizeof descr);
        return int(EN_SUCCESS);
    });
}

// Only the requested field of the descriptor is used, but a whole one is copied, so the block must
// be that large. The current read speed is passed along because SetSpeeds takes both.
int Dravix_CdvdBurnerGrabber_SetWriteSpeed(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, const void* block) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!block) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no descriptor given");
        DRAVIX_WRITE_SPEED_DESCR descr;
        std::memcpy(&descr, block, sizeof descr);
        if (!d.Capabilities().cdrWrite && !d.Capabilities().dvdrWrite && !d.Capabilities().dvdprWrite)
            return r.Fail(EN_SCSI_DEVICE_INVALID_TYPE, "the drive cannot write");
        DriveSpeeds now;
        uint32_t applied = 0;
        if (int en = d.GetSpeeds(now, r)) return en;
        if (int en = d.SetSpeeds(now.read, descr.requested, applied, r)) return en;
        // After a success the system error output carries the applied speed, so a nonzero value
        // there does not mean a failure.
        r.SetSystemError(applied);
        return int(EN_SUCCESS);
    });
}

int Dravix_CdvdBurnerGrabber_GetSpeeds(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    uint32_t* read, uint32_t* maxRead, uint32_t* write, uint32_t* maxWrite) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        DriveSpeeds s;
        // The outputs below are written whatever this returns, so a caller must test the code
        // before using the speeds.
        int en = d.GetSpeeds(s, r);
        if (read) *read = s.read;
        if (maxRead) *maxRead = s.maxRead;
        if (write) *write = s.write;
        if (maxWrite) *maxWrite = s.maxWrite;
        return en;
    });
}

int Dravix_CdvdBurnerGrabber_SendOPC(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail) {
    return OnDrive(h, et, etSize, se, fail, [](DiscDrive& d, DravixResult& r) { return d.SendOPC(r); });
}

int Dravix_CdvdBurnerGrabber_BurnTracksSessionAtOnce(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, const void* layout, int, int, int, int, int) {
    // Tested here because TracksOfSession reads the layout while the arguments are built, ahead of
    // the handle test in OnDrive.
    if (!layout) return DravixResult(et, etSize, se, fail).Fail(EN_INVALID_INPUT_PARAMETER, "no session layout");
    return WriteTracks(h, et, etSize, se, fail, TracksOfSession(layout), true);
}

int Dravix_CdvdBurnerGrabber_BurnImage(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    const char* path, int, int, int, int, int) {
    return OnWrite(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!path || IsAudioFile(path)) return r.Fail(EN_INVALID_INPUT_PARAMETER, "an image is an .iso or a .cue file");
        return d.WriteImage(path, r);
    });
}

int Dravix_CdvdBurnerGrabber_BurnTreeTrackAtOnce(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, DRAVIX_HANDLE tree, int, int, int, int, int) {
    return WriteTree(h, et, etSize, se, fail, tree);
}

// The ending picks the way: DISC.CUE goes to WriteImage, while song.wav becomes a single audio
// track with 150 in its pregap field. The close argument is false here, whereas the calls through
// WriteTracks pass true.
int Dravix_CdvdBurnerGrabber_BurnFileTrackAtOnce(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, const char* path, int, int, int, int, int) {
    return OnWrite(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!path || !*path) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no file given");
        if (!IsAudioFile(path)) return d.WriteImage(path, r);
        return d.WriteAudio({AudioTrack{path, 150}}, false, r);
    });
}

int Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, const void* list, int, int, int, int, int, int) {
    if (!list) return DravixResult(et, etSize, se, fail).Fail(EN_INVALID_INPUT_PARAMETER, "no track list");
    return WriteTracks(h, et, etSize, se, fail, TracksOfList(list), true);
}

int Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOnceRawPW(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, const void* list, int o1, int o2, int o3, int o4, int o5, int o6) {
    return Dravix_CdvdBurnerGrabber_BurnTracksDiscAtOncePQ(h, et, etSize, se, fail, list, o1, o2, o3, o4, o5, o6);
}

int Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOncePQ(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, DRAVIX_HANDLE tree, int, int, int, int, int) {
    return WriteTree(h, et, etSize, se, fail, tree);
}

int Dravix_CdvdBurnerGrabber_BurnTreeDiscAtOnceRawPW(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, DRAVIX_HANDLE tree, int, int, int, int, int) {
    return WriteTree(h, et, etSize, se, fail, tree);
}

int Dravix_CdvdBurnerGrabber_CloseSession(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail) {
    return OnDrive(h, et, etSize, se, fail, [](DiscDrive& d, DravixResult& r) { return d.CloseSession(r); });
}

int Dravix_CdvdBurnerGrabber_Eject(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail) {
    return OnDrive(h, et, etSize, se, fail, [](DiscDrive& d, DravixResult& r) { return d.Eject(r); });
}

int Dravix_CdvdBurnerGrabber_Erase(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail, int quick) {
    // Erasing goes through OnWrite, so an abort asked of an earlier call does not carry over.
    return OnWrite(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) { return d.Erase(quick != 0, r); });
}

int Dravix_CdvdBurnerGrabber_GetTrackInfo(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    int track, void* info) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!info) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no record given");
        DRAVIX_TRACK_INFO t;
        int en = d.TrackInfo(track, t, r);
        // The record is copied out whatever code TrackInfo returned, so the return code decides
        // whether it is usable.
        std::memcpy(info, &t, sizeof t);
        return en;
    });
}

int Dravix_CdvdBurnerGrabber_GetDiscInfo(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    void* info) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!info) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no record given");
        DRAVIX_DISC_INFO i;
        int en = d.DiscInfo(i, r);
        std::memcpy(info, &i, sizeof i);
        return en;
    });
}

int Dravix_CdvdBurnerGrabber_GrabImage(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    const char* base, int, int, int, int, int) {
    // Grabbing reads the disc, yet it uses OnWrite to have the abort flag cleared before it
    // starts.
    return OnWrite(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        if (!base || !*base) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no image path given");
        return d.GrabImage(base, r);
    });
}

int Dravix_CdvdBurnerGrabber_GetWriteModes(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, CDB_FAILURE_INFORMATION* fail,
    uint8_t* tao, uint8_t* sao, uint8_t* daoPQ, uint8_t* daoRaw) {
    return OnDrive(h, et, etSize, se, fail, [&](DiscDrive& d, DravixResult& r) {
        bool t = false, s = false, pq = false, raw = false;
        int en = d.WriteModes(t, s, pq, raw, r);
        SetFlag(tao, t);
        SetFlag(sao, s);
        SetFlag(daoPQ, pq);
        SetFlag(daoRaw, raw);
        return en;
    });
}

int Dravix_CdvdBurnerGrabber_SessionAtOnceVCDfromCUE(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se,
    CDB_FAILURE_INFORMATION* fail, const char*, int, int, int) {
    // The handle is still tested first, so a bad one gives EN_INVALID_INPUT_PARAMETER and a valid
    // one EN_NOT_IMPLEMENTED.
    return OnDrive(h, et, etSize, se, fail, [](DiscDrive&, DravixResult& r) {
        return r.Fail(EN_NOT_IMPLEMENTED, "video CDs are not written");
    });
}

int Dravix_CdvdBurnerGrabber_GetMediaType(DRAVIX_HANDLE h) {
    DiscDrive* d = AsDrive(h);
    return d ? d->MediaType() : DRAVIX_MEDIA_NONE;
}

// Can be called from another thread while a call on this drive is busy. It builds no DravixResult,
// so it has no error outputs to overwrite. The next call through OnWrite clears the flag.
int Dravix_CdvdBurnerGrabber_Abort(DRAVIX_HANDLE h) {
    DiscDrive* d = AsDrive(h);
    if (!d) return EN_INVALID_INPUT_PARAMETER;
    d->Abort();
    return EN_SUCCESS;
}

// Of the four numbers only the first and the last are used, each as a yes or no. If Init fails,
// the unique_ptr destroys the tree and the handle stays null.
int Dravix_FileTree_Create(DRAVIX_HANDLE* h, char* et, int etSize, uint32_t* se, DRAVIX_EVENT_CALLBACK cb, void* user,
    int a, int, int, int d) {
    DravixResult r(et, etSize, se);
    if (!h) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no handle given");
    *h = nullptr;
    auto tree = std::make_unique<IsoTree>(DravixEvents{cb, user}, a != 0, d != 0);
    if (int en = tree->Init(r)) return en;
    r.SetSystemError(0);
    *h = tree.release();
    return EN_SUCCESS;
}

int Dravix_FileTree_AddItem(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, const char* sourcePath, const char* name,
    int kind, const uint32_t* parent) {
    return OnTree(h, et, etSize, se, [&](IsoTree& t, DravixResult& r) {
        // Trees have no counterpart of OnWrite, so the calls that start new work clear the flag
        // themselves; ReadImageData does not.
        t.aborted = false;
        return t.AddItem(sourcePath, name, kind, parent ? *parent : 0, r);
    });
}

int Dravix_FileTree_BuildImage(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, int, int, int,
    const char* volumeName, const char* text1, const char* text2) {
    return OnTree(h, et, etSize, se, [&](IsoTree& t, DravixResult& r) {
        t.aborted = false;
        return t.BuildImage(volumeName ? volumeName : "", text1 ? text1 : "", text2 ? text2 : "", r);
    });
}

// Leaves the abort flag alone, so an abort that comes between two reads of one image still stands
// at the next read. Dravix_FileTree_ResetImageRead clears it for a new pass.
int Dravix_FileTree_ReadImageData(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se, uint32_t count, void* buffer) {
    return OnTree(h, et, etSize, se, [&](IsoTree& t, DravixResult& r) {
        if (!buffer && count) return r.Fail(EN_INVALID_INPUT_PARAMETER, "no buffer given");
        return t.ReadImageData(count, buffer, r);
    });
}

int Dravix_FileTree_ResetImageRead(DRAVIX_HANDLE h, char* et, int etSize, uint32_t* se) {
    return OnTree(h, et, etSize, se, [](IsoTree& t, DravixResult& r) {
        t.aborted = false;
        return t.ResetImageRead(r);
    });
}

int Dravix_FileTree_GetDepth(DRAVIX_HANDLE h) {
    IsoTree* t = AsTree(h);
    // This call and the root, first item, next item and image size queries below answer 0 for a
    // bad handle, as they return no error code.
    return t ? t->Depth() : 0;
}

uint32_t Dravix_FileTree_GetRoot(DRAVIX_HANDLE h) {
    IsoTree* t = AsTree(h);
    return t ? t->Root() : 0;
}

uint32_t Dravix_FileTree_GetFirstItem(DRAVIX_HANDLE h, uint32_t item) {
    IsoTree* t = AsTree(h);
    return t ? t->FirstItem(item) : 0;
}

uint32_t Dravix_FileTree_GetNextItem(DRAVIX_HANDLE h, uint32_t root, uint32_t item) {
    IsoTree* t = AsTree(h);
    return t ? t->NextItem(root, item) : 0;
}

uint32_t Dravix_FileTree_GetImageSize(DRAVIX_HANDLE h, uint32_t* high) {
    IsoTree* t = AsTree(h);
    uint64_t size = t ? t->ImageSize() : 0;
    // The size is split into two halves: 4294969344 bytes, 100000800 in hex, puts 1 in *high and
    // returns 2048. With a null high the upper half is lost.
    if (high) *high = uint32_t(size >> 32);
    return uint32_t(size);
}

int Dravix_FileTree_GetItemInfo(DRAVIX_HANDLE h, uint32_t item, char path[260], char name[260], char kind[260]) {
    IsoTree* t = AsTree(h);
    return t ? t->ItemInfo(item, path, name, kind) : EN_INVALID_INPUT_PARAMETER;
}

int Dravix_FileTree_Abort(DRAVIX_HANDLE h) {
    IsoTree* t = AsTree(h);
    if (!t) return EN_INVALID_INPUT_PARAMETER;
    t->Abort();
    return EN_SUCCESS;
}
