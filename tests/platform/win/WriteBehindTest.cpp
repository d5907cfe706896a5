#include "platform/win/FileIo.h"
#include "platform/win/WriteBehind.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fcntl.h>
#include <linux/magic.h>
#include <string>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace {

#ifndef __NR_cachestat
#define __NR_cachestat 451
#endif

// The page cache's count of the file's dirty pages (cachestat, Linux 6.5);
// -1 where the kernel cannot tell.
long DirtyPages(int fd)
{
    struct {
        std::uint64_t offset, length;
    } range{0, 0};
    struct {
        std::uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    return ::syscall(__NR_cachestat, fd, &range, &stat, 0) == 0 ? long(stat.dirty) : -1;
}

} // namespace

// A file written in blocks through the write-behind has its pages on their
// way to the disk as it grows: what is still dirty is what came after the
// last step, not the whole file, and every byte reads back.
TEST(WriteBehind, HandsAGrowingFileToTheDiskStepByStep)
{
    TempDir dir;
    struct statfs fs {};
    ASSERT_EQ(::statfs(dir.path().c_str(), &fs), 0);
    if (fs.f_type == TMPFS_MAGIC)
        GTEST_SKIP() << "a file system in memory writes nothing out";
    const std::string path = dir.file("growing.bin");
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    if (DirtyPages(fd) < 0)
        GTEST_SKIP() << "the kernel has no cachestat";
    constexpr std::int64_t step = 1 << 20, block = 64 << 10, total = 3 * step + step / 2;
    WriteBehind behind(step);
    std::string data(block, '\0');
    for (std::int64_t written = 0; written < total;) {
        for (std::int64_t i = 0; i < block; ++i)
            data[std::size_t(i)] = char((written + i) * 7 % 251);
        ASSERT_TRUE(WriteAll(fd, data));
        written += block;
        behind.Wrote(fd, written);
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    EXPECT_LE(DirtyPages(fd), step / page);
    ASSERT_TRUE(SyncAndClose(fd));
    const std::string back = ReadWholeFile(path);
    ASSERT_EQ(std::int64_t(back.size()), total);
    for (std::int64_t i = 0; i < total; i += 4093)
        ASSERT_EQ(back[std::size_t(i)], char(i * 7 % 251)) << "at " << i;
}
