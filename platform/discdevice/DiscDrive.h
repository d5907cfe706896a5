// An opened drive: the operations of the library's drive calls. Real drives
// (BurnDrive) and drives backed by image files (ImageDrive) implement them.
#pragma once

#include "platform/discdevice/DravixObject.h"
#include "platform/discdevice/DriveTable.h"

#include <string>
#include <vector>

class IsoTree;

struct DriveCapabilities {
    bool cdrRead = false, cdrwRead = false, dvdromRead = false, dvdrRead = false, dvdramRead = false;
    bool dvdprRead = false, dvdprwRead = false;
    bool testWrite = false, cdrWrite = false, cdrwWrite = false, dvdrWrite = false, dvdramWrite = false;
    bool dvdprWrite = false, dvdprwWrite = false;
};

struct DriveSpeeds {
    uint32_t read = 0, maxRead = 0, write = 0, maxWrite = 0;
};

// One audio track to write: a file any FFmpeg decoder reads, and its pause.
struct AudioTrack {
    std::string path;
    uint32_t pregapSectors = 0;
};

class DiscDrive : public DravixObject {
public:
    DiscDrive(const DriveSpec& spec, const DravixEvents& events) : m_spec(spec), m_events(events) {}

    virtual int Open(DravixResult& r) = 0;
    virtual void Inquiry(std::string& vendor, std::string& product, std::string& revision) const = 0;
    virtual DriveCapabilities Capabilities() const = 0;
    virtual int TestUnitReady(DravixResult& r) = 0;
    virtual int GetBufferUnderrunProtection(bool& enabled, bool& supported, DravixResult& r) = 0;
    virtual int SetBufferUnderrunProtection(bool on, DravixResult& r) = 0;
    // Speeds in KB/s; 0xFFFF asks for the maximum. applied gets the write speed set.
    virtual int SetSpeeds(uint32_t read, uint32_t write, uint32_t& applied, DravixResult& r) = 0;
    virtual int GetSpeeds(DriveSpeeds& speeds, DravixResult& r) = 0;
    virtual int SendOPC(DravixResult& r) = 0;
    virtual int WriteTree(IsoTree& tree, DravixResult& r) = 0;
    // An ISO image or a cue sheet.
    virtual int WriteImage(const std::string& path, DravixResult& r) = 0;
    // closeSession false writes one track of a track-at-once session.
    virtual int WriteAudio(const std::vector<AudioTrack>& tracks, bool closeSession, DravixResult& r) = 0;
    virtual int CloseSession(DravixResult& r) = 0;
    virtual int Eject(DravixResult& r) = 0;
    virtual int Erase(bool quick, DravixResult& r) = 0;
    virtual int DiscInfo(DRAVIX_DISC_INFO& info, DravixResult& r) = 0;
    virtual int TrackInfo(int track, DRAVIX_TRACK_INFO& info, DravixResult& r) = 0;
    virtual int WriteModes(bool& tao, bool& sao, bool& daoPQ, bool& daoRaw, DravixResult& r) = 0;
    virtual int MediaType() = 0;
    // Reads the inserted disc into base + ".iso" (data) or base + ".bin"/".cue" (audio).
    virtual int GrabImage(const std::string& base, DravixResult& r) = 0;

    const DriveSpec& Spec() const { return m_spec; }
    const DravixEvents& Events() const { return m_events; }

protected:
    DriveSpec m_spec;
    DravixEvents m_events;
};
