// A real optical drive through libburn (data, audio, erase, eject, disc
// information) and libcdio (reading a disc into an image). The drive is
// grabbed once per process and shared by every handle on it.
#pragma once

#include "platform/discdevice/BurnLibrary.h"
#include "platform/discdevice/DiscDrive.h"

#include <memory>

// Defined in the .cpp; a shared_ptr can hold a type that is only declared here.
struct BurnGrab;

// Unless Open has succeeded, operations on the disc fail as not open. Their return value is the
// status, and the text that explains it goes into r.
class BurnDrive : public DiscDrive {
public:
    BurnDrive(const DriveSpec& spec, const DravixEvents& events);
    ~BurnDrive() override;

    int Open(DravixResult& r) override;
    void Inquiry(std::string& vendor, std::string& product, std::string& revision) const override;
    DriveCapabilities Capabilities() const override;
    int TestUnitReady(DravixResult& r) override;
    int GetBufferUnderrunProtection(bool& enabled, bool& supported, DravixResult& r) override;
    int SetBufferUnderrunProtection(bool on, DravixResult& r) override;
    int SetSpeeds(uint32_t read, uint32_t write, uint32_t& applied, DravixResult& r) override;
    int GetSpeeds(DriveSpeeds& speeds, DravixResult& r) override;
    int SendOPC(DravixResult& r) override;
    int WriteTree(IsoTree& tree, DravixResult& r) override;
    int WriteImage(const std::string& path, DravixResult& r) override;
    int WriteAudio(const std::vector<AudioTrack>& tracks, bool closeSession, DravixResult& r) override;
    int CloseSession(DravixResult& r) override;
    int Eject(DravixResult& r) override;
    int Erase(bool quick, DravixResult& r) override;
    int DiscInfo(DRAVIX_DISC_INFO& info, DravixResult& r) override;
    int TrackInfo(int track, DRAVIX_TRACK_INFO& info, DravixResult& r) override;
    int WriteModes(bool& tao, bool& sao, bool& daoPQ, bool& daoRaw, DravixResult& r) override;
    int MediaType() override;
    int GrabImage(const std::string& base, DravixResult& r) override;
    void Abort() override;

private:
    // Gives the grabbed drive, taking it back after an eject, or null with the reason in r.
    burn::burn_drive* Drive(DravixResult& r);
    // Takes ownership of disc and frees it whatever the outcome. blockBytes is the sector size
    // used for reporting progress.
    int Burn(burn::burn_disc* disc, int blockBytes, bool closeDisc, DravixResult& r);
    bool HasProfile(int profile) const;

    // Null before Open and after one that failed. The last handle to let go releases the drive.
    std::shared_ptr<BurnGrab> m_grab;
    // The setting for the next write, not the drive's present state.
    bool m_underrunProof = true;
    // As last requested; 0 stands for no limit.
    uint32_t m_readSpeed = 0, m_writeSpeed = 0;
};
