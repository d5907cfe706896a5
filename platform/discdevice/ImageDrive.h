// A drive backed by an image file: a reader holds a cue sheet or an ISO image,
// a writer burns into its file as libburn's stdio: pseudo-drive does (data) or
// as a cue/bin image (audio). See docs/disc-devices.md for how erase and eject
// behave.
#pragma once

#include "platform/discdevice/BurnLibrary.h"
#include "platform/discdevice/CueBinImage.h"
#include "platform/discdevice/DiscDrive.h"

class ImageDrive : public DiscDrive {
public:
    ImageDrive(const DriveSpec& spec, const DravixEvents& events, bool forUse);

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

    // The cue sheet and bin file of a writer's audio disc: its path with the
    // extension replaced (libcdio finds a cue's bin by that rule).
    static std::string CueOf(const std::string& path) { return Stem(path) + ".cue"; }
    static std::string BinOf(const std::string& path) { return Stem(path) + ".bin"; }
    // Write speeds a writer offers, KB/s, descending.
    static const uint32_t kWriteSpeeds[4];

private:
    static std::string Stem(const std::string& path);
    bool IsWriter() const { return m_spec.kind == DRAVIX_DRIVE_IMAGE_WRITER; }
    bool HoldsCue() const;
    bool Present() const;
    int64_t FileSize() const;
    int Toc(std::vector<CueTrack>& tracks, DravixResult& r) const;
    int NeedWriter(DravixResult& r) const;
    int NeedBlank(DravixResult& r);
    // tree: the tree whose image source is, else null.
    int BurnData(burn::burn_source* source, const IsoTree* tree, DravixResult& r);
    int Blank(DravixResult& r);
    int CopyFile(const std::string& from, const std::string& to, DravixResult& r);

    bool m_forUse;
    bool m_underrunProof = true;
};
