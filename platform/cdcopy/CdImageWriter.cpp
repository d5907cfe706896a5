/*
 * Burns an image through the Dravix layer and erases discs. Write first checks the image's size
 * against its table, then describes it in a temporary cue sheet and passes that sheet's path to
 * the burn. A Writer holds the drive handle and the error buffers that the calls fill, and its
 * callback carries progress out and the cancel request in. The callback follows the progress and
 * cancel pointers, so both must be set before Open registers it.
 */
#include "platform/cdcopy/CdImageWriter.h"

#include "platform/cdcopy/XmfFile.h"
#include "platform/discdevice/CueBinImage.h"
#include "platform/discdevice/Dravix.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace CdImageWriter {

namespace {

constexpr uint32_t kSectorBytes = 2352;

// A drive of the disc-device layer opened for use, with the error of its last call.
struct Writer {
    DRAVIX_HANDLE handle = nullptr;
    char et[1024] = {};
    uint32_t se = 0;
    CDB_FAILURE_INFORMATION fail{};
    // Neither pointer is owned or checked for null. An empty Progress function is allowed, a null
    // pointer to one is not.
    const Progress* progress = nullptr;
    const std::atomic<bool>* cancel = nullptr;

    ~Writer() { if (handle) Dravix_Close(&handle); }
    bool Open(const uint8_t a[4], std::string& error) {
        // The layer keeps this as the callback's user pointer, so the Writer must stay at one
        // address while the handle is open.
        int en = Dravix_CdvdBurnerGrabber_Create(&handle, et, sizeof et, &se, &fail, &OnEvent, this, a[0], a[1], a[2], a[3],
                                                 DRAVIX_OPEN_USE);
        return Check(en, error);
    }
    // Call it straight after the Dravix call that filled et, because the text is taken from there.
    // The message reads as the error's name, a colon and that text.
    bool Check(int en, std::string& error) const {
        if (en == EN_SUCCESS) return true;
        error = std::string(Dravix_ErrorName(en) ? Dravix_ErrorName(en) : "error") + ": " + et;
        return false;
    }
    static void OnEvent(int event, void* user, void* a, void* b) {
        auto* self = static_cast<Writer*>(user);
        if (event != DRAVIX_EVENT_WRITE_PROGRESS) return;
        // Cancel is noticed only when a progress event arrives. The abort is just a request: the
        // outcome still comes from the return code of the running call.
        if (*self->cancel) Dravix_CdvdBurnerGrabber_Abort(self->handle);
        // The event carries the total in a and the bytes done in b, the reverse of the order
        // Progress takes.
        if (*self->progress) (*self->progress)(*static_cast<int64_t*>(b), *static_cast<int64_t*>(a));
    }
};

// "disc.xmd" gives "." and "/a/disc.xmd" gives "/a". "/disc.xmd" gives an empty string, which
// still forms a valid path once "/" is appended.
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// A cue sheet for the image in a folder of its own beside it: libcdio takes
// a cue's bin by the cue's name, so the folder holds "disc.cue" and a link
// "disc.bin" to the image. Removed with the object.
class TemporaryCue {
public:
    bool Create(const std::string& image, const XmfToc& toc, std::string& error) {
        std::vector<CueTrack> tracks;
        for (size_t i = 0; i < toc.tracks.size(); ++i) {
            const CopyImageTrack& t = toc.tracks[i];
            // The texts may be fewer than the tracks; a track without one gets an empty entry.
            tracks.push_back(CueTrack{t.index0, t.index1, t.sectors, false, i < toc.trackTexts.size() ? toc.trackTexts[i] : CdTextEntry{}});
        }
        std::string pattern = FolderOf(image) + "/.copy-XXXXXX";
        // mkdtemp writes the final name over the X's, so it needs a writable buffer with a closing
        // zero.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        if (!mkdtemp(name.data())) { error = FolderOf(image) + ": " + std::strerror(errno); return false; }
        // Set only once the folder exists, so the destructor cleans up after each later failure
        // but not after a failed mkdtemp.
        m_folder = name.data();
        // A relative link target would be resolved from the link's own folder, so the image's
        // absolute path is used.
        char* full = realpath(image.c_str(), nullptr);
        bool linked = full && symlink(full, Bin().c_str()) == 0;
        std::free(full);
        if (!linked) { error = Bin() + ": " + std::strerror(errno); return false; }
        std::string text = CueBinImage::CueText("disc.bin", tracks, toc.discText);
        FILE* cue = std::fopen(Path().c_str(), "wb");
        bool written = cue && std::fwrite(text.data(), 1, text.size(), cue) == text.size();
        // Buffered text may reach the disk only on closing, so a failure here counts as a failed
        // write.
        if (cue && std::fclose(cue) != 0) written = false;
        if (!written) error = Path() + ": " + std::strerror(errno);
        return written;
    }
    ~TemporaryCue() {
        if (m_folder.empty()) return;
        // The two entries go first because rmdir removes only an empty folder. Unlinking the bin
        // removes the link, not the image.
        unlink(Path().c_str());
        unlink(Bin().c_str());
        rmdir(m_folder.c_str());
    }
    std::string Path() const { return m_folder + "/disc.cue"; }

private:
    std::string Bin() const { return m_folder + "/disc.bin"; }
    std::string m_folder;
};

}  // namespace

bool Write(const std::string& image, const uint8_t address[4], const Progress& progress,
           const std::atomic<bool>& cancel, std::string& error) {
    XmfToc toc;
    if (!XmfFile::Read(XmfFile::CompanionOf(image), toc, error)) return false;
    struct stat st{};
    if (stat(image.c_str(), &st) != 0) { error = image + ": " + std::strerror(errno); return false; }
    // A table of 1000 sectors needs exactly 2352000 bytes. The product is taken in 64 bits so that
    // a large count cannot wrap.
    if (uint64_t(st.st_size) != uint64_t(toc.sectors) * kSectorBytes) {
        error = image + ": holds " + std::to_string(st.st_size) + " bytes, its table of contents " +
                std::to_string(uint64_t(toc.sectors) * kSectorBytes);
        return false;
    }
    // Declared before the writer, so it is destroyed after it: the drive is closed before the cue
    // sheet and link disappear.
    TemporaryCue cue;
    if (!cue.Create(image, toc, error)) return false;
    Writer writer;
    writer.progress = &progress;
    writer.cancel = &cancel;
    if (!writer.Open(address, error)) return false;
    int en = Dravix_CdvdBurnerGrabber_BurnImage(writer.handle, writer.et, sizeof writer.et, &writer.se, &writer.fail,
                                                cue.Path().c_str(), 0, 0, 0, 1, 5);
    return writer.Check(en, error);
}

bool Erase(const uint8_t address[4], bool quick, std::string& error) {
    Writer writer;
    // An erase cannot be cancelled and reports no progress, yet the callback needs both pointers,
    // so it gets a flag that stays false and an empty function.
    std::atomic<bool> never{false};
    Progress none;
    writer.progress = &none;
    writer.cancel = &never;
    if (!writer.Open(address, error)) return false;
    int en = Dravix_CdvdBurnerGrabber_Erase(writer.handle, writer.et, sizeof writer.et, &writer.se, &writer.fail, quick ? 1 : 0);
    return writer.Check(en, error);
}

}  // namespace CdImageWriter
