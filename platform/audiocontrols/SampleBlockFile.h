// Where the editor keeps its samples: a temporary file of fixed-size
// slots, a block of 16-bit samples in each. A block is shared by all that
// refer to it (the document, its clipboard, its undo steps, a playing) and
// gives its slot back when the last of them lets it go, so memory holds
// only the index of the blocks, never the samples. The file has no name:
// it goes with the program, however the program ends.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

class SampleBlockFile;

// One slot's samples: written once, then only added to at its end (a
// recording going on), so what was read from it never changes.
class SampleBlock {
public:
    SampleBlock(std::shared_ptr<SampleBlockFile> file, std::size_t slot) : m_file(std::move(file)), m_slot(slot) {}
    ~SampleBlock();
    SampleBlock(const SampleBlock&) = delete;
    SampleBlock& operator=(const SampleBlock&) = delete;

    std::size_t Stored() const { return m_stored; }
    // The samples that still fit after the stored ones.
    std::size_t Room() const;
    void Read(std::size_t at, std::size_t count, int16_t* to) const;
    // Adds at the end (count at most Room()); throws SampleBlockFile::Failure.
    void Append(const int16_t* samples, std::size_t count);

private:
    std::shared_ptr<SampleBlockFile> m_file;
    std::size_t m_slot;
    std::atomic<std::size_t> m_stored{0};
};

class SampleBlockFile : public std::enable_shared_from_this<SampleBlockFile> {
public:
    static constexpr std::size_t kBlockSamples = std::size_t(1) << 17; // 256 KiB a slot

    // The disk is full (or the file cannot be made, written or read); what
    // was there before stays as it was.
    struct Failure : std::bad_alloc {
        const char* what() const noexcept override { return "the audio editor's sample file has no more room"; }
    };

    // A file in the folder (made when missing), else in the system's
    // temporary folder; throws Failure.
    static std::shared_ptr<SampleBlockFile> Make(const std::string& folder);
    // The program's temporary folder in the local data folder.
    static std::string DefaultFolder();

    ~SampleBlockFile();
    SampleBlockFile(const SampleBlockFile&) = delete;
    SampleBlockFile& operator=(const SampleBlockFile&) = delete;

    // A new block of count (at most kBlockSamples) samples; throws Failure.
    std::shared_ptr<SampleBlock> Write(const int16_t* samples, std::size_t count);
    // The samples the disk still takes, less a reserve left for the system.
    std::size_t Room() const;
    // The samples of the blocks in use.
    std::size_t Stored() const;
    std::size_t BlocksInUse() const;
    // The file's length: it grows by slots and never shrinks while open.
    std::uint64_t FileBytes() const;

private:
    friend class SampleBlock;
    explicit SampleBlockFile(int fd) : m_fd(fd) {}

    void WriteAt(std::size_t slot, std::size_t at, const int16_t* samples, std::size_t count);
    void ReadAt(std::size_t slot, std::size_t at, std::size_t count, int16_t* to) const;
    void Added(std::size_t count);
    // The slot goes back to the free ones and its disk space to the disk.
    void Release(std::size_t slot, std::size_t stored);

    int m_fd;
    mutable std::mutex m_mutex;
    std::vector<std::size_t> m_free;
    std::size_t m_slots = 0;
    std::size_t m_stored = 0;
};
