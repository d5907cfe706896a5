#include "platform/win/RuntimeDir.h"
#include "platform/win/SharedMemory.h"

#include "support/ScopedEnvironment.h"
#include "support/TempDir.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kSize = 1304;

// A private runtime folder of the test's own.
struct RuntimeFolder {
    void Use() const { ::setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1); }
    TempDir dir;
    ScopedEnvironment env{"XDG_RUNTIME_DIR", dir.path()};
};

std::string BlockName()
{
    return "shm test " + std::to_string(::getpid());
}

// Puts an object under the name the block's lock file gives, as a crash or
// another user might have left it.
std::string PlantObject(off_t size, bool otherUser)
{
    std::string shmName = "/shm_test_planted." + std::to_string(::getpid());
    ::shm_unlink(shmName.c_str());
    std::ofstream(RuntimeObjectPath(BlockName(), ".shm.lock")) << shmName;
    auto make = [&] {
        int fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
        bool ok = fd >= 0 && ::ftruncate(fd, size) == 0;
        return ok ? 0 : 1;
    };
    EXPECT_EQ(otherUser ? RunUnprivileged(make) : make(), 0);
    return shmName;
}

off_t ObjectSize(const std::string& shmName)
{
    int fd = ::shm_open(shmName.c_str(), O_RDONLY, 0);
    struct stat st{};
    bool ok = fd >= 0 && ::fstat(fd, &st) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok ? st.st_size : -1;
}

} // namespace

TEST(SharedMemory, UnusableObjectUnderTheNameIsReplacedByOurOwn)
{
    const struct {
        const char* what;
        off_t size;
        bool otherUser;
    } cases[] = {
        {"left at size 0 by a crash", 0, false},
        {"made by another user", static_cast<off_t>(kSize), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.otherUser && ::geteuid() != 0)
            continue; // another user needs root to play
        RuntimeFolder runtime;
        std::string planted = PlantObject(c.size, c.otherUser);
        {
            CSharedMemoryObject block;
            bool existed = true;
            ASSERT_EQ(block.Open(BlockName(), kSize, existed), S_OK);
            EXPECT_FALSE(existed);
            std::memset(block.Data(), 0x5A, kSize); // the whole block is there
            if (c.otherUser) {
                EXPECT_NE(block.ObjectName(), planted);
                EXPECT_EQ(ObjectSize(planted), c.size) << "another user's object is left alone";
            }
        }
        ::shm_unlink(planted.c_str());
    }
}

TEST(SharedMemory, BlockBelongsToItsRuntimeFolder)
{
    RuntimeFolder first;
    CSharedMemoryObject running;
    bool existed = true;
    ASSERT_EQ(running.Open(BlockName(), kSize, existed), S_OK);
    static_cast<char*>(running.Data())[0] = 'r';
    {
        RuntimeFolder other;
        CSharedMemoryObject elsewhere;
        ASSERT_EQ(elsewhere.Open(BlockName(), kSize, existed), S_OK);
        EXPECT_FALSE(existed) << "another folder, another block";
        EXPECT_NE(elsewhere.ObjectName(), running.ObjectName());
    } // its last user is gone: only its own block goes
    first.Use();
    CSharedMemoryObject again;
    ASSERT_EQ(again.Open(BlockName(), kSize, existed), S_OK);
    EXPECT_TRUE(existed);
    EXPECT_EQ(static_cast<char*>(again.Data())[0], 'r');
}

// A block whose only user was killed (its lock released, its object left
// under the name the lock file holds) is made anew by the next start and
// goes with that start's end; while a user lives, a second one shares it.
TEST(SharedMemory, BlockOfAKilledUserIsMadeAnewAndRemovedAtTheEnd)
{
    RuntimeFolder runtime;
    const std::string planted = PlantObject(static_cast<off_t>(kSize), false);
    {
        const int fd = ::shm_open(planted.c_str(), O_RDWR, 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::pwrite(fd, "k", 1, 0), 1);
        ::close(fd);
    }
    {
        CSharedMemoryObject next;
        bool existed = true;
        ASSERT_EQ(next.Open(BlockName(), kSize, existed), S_OK);
        EXPECT_FALSE(existed) << "the killed user's block was taken as a running one's";
        EXPECT_EQ(static_cast<char*>(next.Data())[0], '\0');
        CSharedMemoryObject second;
        ASSERT_EQ(second.Open(BlockName(), kSize, existed), S_OK);
        EXPECT_TRUE(existed);
        EXPECT_EQ(second.ObjectName(), next.ObjectName());
    }
    EXPECT_EQ(ObjectSize(planted), -1) << "the block outlived its last user";
    ::shm_unlink(planted.c_str());
}
