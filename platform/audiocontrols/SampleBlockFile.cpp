/*
 * Stores sample blocks in equal slots of one temporary file and uses the slots again. Write takes
 * a free slot or adds one at the end, and the block's destructor returns it through Release. Each
 * block holds a reference to the file, so the descriptor stays open until the last block is gone.
 * The mutex guards the slot list and the counters but not the transfers.
 */
#include "platform/audiocontrols/SampleBlockFile.h"

#include "platform/win/SpecialFolders.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSlotBytes = SampleBlockFile::kBlockSamples * sizeof(int16_t);
// What the editor leaves free on the disk for the rest of the system.
constexpr std::uint64_t kReserveBytes = std::uint64_t(64) << 20;

// A file without a name in the folder: O_TMPFILE where the file system
// has it, else a private file unlinked at once.
int OpenNameless(const std::string& folder)
{
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // mkostemp writes the real name over the Xs, so the pattern must be a writable string, and
    // unlink then uses that name.
    std::string pattern = (std::filesystem::path(folder) / "samples-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0)
        ::unlink(pattern.c_str());
    return fd;
}

off_t OffsetOf(std::size_t slot, std::size_t at)
{
    // Slot 2, sample 10 lies at 2 * 262144 + 20 = 524308.
    return off_t(slot * kSlotBytes + at * sizeof(int16_t));
}

// Reads or writes all the bytes, as the call (pread or pwrite) takes them.
template <class Call, class Byte>
void Transfer(Call call, Byte* bytes, std::size_t size, off_t offset)
{
    while (size) {
        // The system may move fewer bytes than asked, so the rest is tried again from where it
        // stopped. A result of 0, as when reading past the end of the file, is a failure, or the
        // loop would never finish.
        const ssize_t done = call(bytes, size, offset);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            throw SampleBlockFile::Failure();
        bytes += done;
        size -= std::size_t(done);
        offset += done;
    }
}

} // namespace

SampleBlock::~SampleBlock()
{
    m_file->Release(m_slot, m_stored);
}

std::size_t SampleBlock::Room() const
{
    return SampleBlockFile::kBlockSamples - m_stored;
}

void SampleBlock::Read(std::size_t at, std::size_t count, int16_t* to) const
{
    m_file->ReadAt(m_slot, at, count, to);
}

void SampleBlock::Append(const int16_t* samples, std::size_t count)
{
    // What exceeds the room is left out, so a write can't run into the next slot.
    const std::size_t fits = std::min(count, Room());
    m_file->WriteAt(m_slot, m_stored, samples, fits);
    // Raised only after the samples are in the file: a reader that sees the new count finds them
    // there, and a failed write leaves the count as it was.
    m_stored += fits;
    m_file->Added(fits);
}

std::shared_ptr<SampleBlockFile> SampleBlockFile::Make(const std::string& folder)
{
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    int fd = OpenNameless(folder);
    if (fd < 0) // a folder that takes no file: the system's temporary one
        fd = OpenNameless(std::filesystem::temp_directory_path(ignored).string());
    if (fd < 0)
        throw Failure();
    // The constructor is private, which rules out make_shared; Write's shared_from_this needs the
    // file to be owned by a shared_ptr.
    return std::shared_ptr<SampleBlockFile>(new SampleBlockFile(fd));
}

std::string SampleBlockFile::DefaultFolder()
{
    std::string local;
    if (FAILED(GetShellFolderPath(CSIDL_LOCAL_APPDATA, local)))
        return std::filesystem::temp_directory_path().string();
    return local + "melodara/Temp/";
}

SampleBlockFile::~SampleBlockFile()
{
    ::close(m_fd);
}

std::shared_ptr<SampleBlock> SampleBlockFile::Write(const int16_t* samples, std::size_t count)
{
    std::size_t slot = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Keeps capacity for each slot ever made, as Release runs in a destructor, where a failing
        // push_back would end the program.
        m_free.reserve(m_slots + 1); // giving the slot back cannot fail then
        if (m_free.empty()) {
            slot = m_slots++;
        } else {
            slot = m_free.back();
            m_free.pop_back();
        }
    }
    std::shared_ptr<SampleBlock> block;
    try {
        block = std::make_shared<SampleBlock>(shared_from_this(), slot);
    } catch (...) {
        // No block exists yet to return the slot; 0 says that it holds no samples.
        Release(slot, 0);
        throw;
    }
    // If this throws, the block's destructor returns the slot.
    block->Append(samples, count);
    return block;
}

void SampleBlockFile::WriteAt(std::size_t slot, std::size_t at, const int16_t* samples, std::size_t count)
{
    const int fd = m_fd;
    // pwrite and pread take the offset themselves and share no file position, so transfers on
    // several threads don't disturb one another.
    Transfer([fd](const char* bytes, std::size_t size, off_t offset) { return ::pwrite(fd, bytes, size, offset); },
             reinterpret_cast<const char*>(samples), count * sizeof(int16_t), OffsetOf(slot, at));
}

void SampleBlockFile::ReadAt(std::size_t slot, std::size_t at, std::size_t count, int16_t* to) const
{
    const int fd = m_fd;
    Transfer([fd](char* bytes, std::size_t size, off_t offset) { return ::pread(fd, bytes, size, offset); },
             reinterpret_cast<char*>(to), count * sizeof(int16_t), OffsetOf(slot, at));
}

void SampleBlockFile::Added(std::size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored += count;
}

void SampleBlockFile::Release(std::size_t slot, std::size_t stored)
{
    // The hole is punched before the slot is listed as free; done later, it could wipe the samples
    // of the slot's next owner.
    if (stored)
        ::fallocate(m_fd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, OffsetOf(slot, 0), off_t(kSlotBytes));
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stored -= stored;
    m_free.push_back(slot);
}

std::size_t SampleBlockFile::Room() const
{
    struct statvfs disk {};
    if (::fstatvfs(m_fd, &disk) != 0)
        return 0;
    // f_bavail counts the blocks open to ordinary users. With 65 MiB free, 1 MiB remains above the
    // reserve, which is 524288 samples.
    const std::uint64_t free = std::uint64_t(disk.f_bavail) * disk.f_frsize;
    return free > kReserveBytes ? std::size_t((free - kReserveBytes) / sizeof(int16_t)) : 0;
}

std::size_t SampleBlockFile::Stored() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stored;
}

std::size_t SampleBlockFile::BlocksInUse() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Slots ever made, less those waiting to be used again.
    return m_slots - m_free.size();
}

std::uint64_t SampleBlockFile::FileBytes() const
{
    struct stat status {};
    // The length includes punched holes, so the file may take up less disk space than this.
    return ::fstat(m_fd, &status) == 0 ? std::uint64_t(status.st_size) : 0;
}
