/*
 * Measures the memory of a set of processes from the files the kernel keeps under /proc. Add
 * gathers two measures side by side for each process: the summed proportional size, and a set of
 * physical frame numbers, in which a page shared by several processes lands once. KiB() then picks
 * between them, by whether a nonzero frame number was ever seen.
 */
#include "ResidentPages.h"

#include <cstdint>
#include <fcntl.h>
#include <cstdlib>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

// Bit 63 of a pagemap entry says the page is in memory; the low 55 bits then hold its frame
// number.
constexpr std::uint64_t kPresent = 1ull << 63;
constexpr std::uint64_t kFrameMask = (1ull << 55) - 1;

} // namespace

std::string ProcessFile(const std::string& pid, const char* file)
{
    const int fd = ::open(("/proc/" + pid + "/" + file).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    std::string text;
    char chunk[4096];
    ssize_t got = 0;
    while ((got = ::read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, std::size_t(got));
    ::close(fd);
    // A failed read drops the text gathered so far, so no caller parses a file cut off by an
    // error.
    return got < 0 ? std::string() : text;
}

long ProcessKiB(const std::string& pid, const char* file, const std::string& field)
{
    std::istringstream in(ProcessFile(pid, file));
    for (std::string line; std::getline(in, line);)
        if (line.rfind(field, 0) == 0)
            return std::atol(line.c_str() + field.size());
    return 0;
}

void ResidentPages::Add(const std::string& pid)
{
    m_proportionalKiB += ProcessKiB(pid, "smaps_rollup", "Pss:");
    AddFrames(pid);
}

// Every present page of each mapping but the vsyscall page, which pagemap
// does not cover. Without the right to see them every frame reads as 0.
void ResidentPages::AddFrames(const std::string& pid)
{
    std::istringstream maps(ProcessFile(pid, "maps"));
    const int pagemap = ::open(("/proc/" + pid + "/pagemap").c_str(), O_RDONLY | O_CLOEXEC);
    if (pagemap < 0)
        return;
    const unsigned long pageSize = static_cast<unsigned long>(::sysconf(_SC_PAGESIZE));
    std::vector<std::uint64_t> entries;
    for (std::string line; std::getline(maps, line);) {
        if (line.find("[vsyscall]") != std::string::npos)
            continue;
        unsigned long start = 0, end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (!(range >> std::hex >> start >> dash >> end) || end <= start)
            continue;
        entries.resize((end - start) / pageSize);
        const std::size_t bytes = entries.size() * sizeof(std::uint64_t);
        // The file has one 8-byte entry for each virtual page: with 4096-byte pages, a mapping
        // from 0x400000 begins at page 1024, byte 8192. A short read skips the mapping.
        if (::pread(pagemap, entries.data(), bytes, off_t(start / pageSize * sizeof(std::uint64_t))) !=
            ssize_t(bytes))
            continue;
        for (std::uint64_t entry : entries)
            if (entry & kPresent) {
                const std::uint64_t frame = entry & kFrameMask;
                m_framesShown = m_framesShown || frame != 0;
                m_frames.insert(frame);
            }
    }
    ::close(pagemap);
}

long ResidentPages::KiB() const
{
    if (!Distinct())
        return m_proportionalKiB;
    return long(m_frames.size() * (static_cast<unsigned long>(::sysconf(_SC_PAGESIZE)) / 1024));
}
