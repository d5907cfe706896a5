/*
 * Checks a named memory block shared between processes, which holds five text slots and a counter.
 * The tests cover the slot limits within one process, the exchange with a forked child, and the
 * rules for mapping and unmapping.
 */
#include "vrx/VRXGlobalSharedMem.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The process id separates parallel runs and the label separates tests, so no test meets another's
// block.
std::string UniqueName(const char* what)
{
    return std::string("vrx_tests ") + what + " " + std::to_string(::getpid());
}

} // namespace

TEST(SharedBlock, SlotsHoldAtMost259Bytes)
{
    CVRXGlobalSharedMem block(UniqueName("slots"));
    ASSERT_TRUE(block.IsMapped());
    EXPECT_FALSE(block.Existed());
    // Five slots of 259 bytes plus a terminator take 1300 bytes, which leaves four more.
    EXPECT_EQ(block.Length(), 1304u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(block.GetArgument(i), "");
    block.SetArgument(1, std::string(300, 'a'));
    EXPECT_EQ(block.GetArgument(1), std::string(259, 'a'));
    // Slots run from 0 to 4, so this write is dropped.
    block.SetArgument(5, "ignored");
    block.SetArgument(2, "Closet.pls");
    *block.TraceFileCounter() = 7;
    // Clearing empties the slots but must leave the counter alone.
    block.ClearArguments();
    EXPECT_EQ(block.GetArgument(1), "");
    EXPECT_EQ(block.GetArgument(2), "");
    EXPECT_EQ(*block.TraceFileCounter(), 7u);
}

TEST(SharedBlock, SecondMapperSeesTheContentsAndLastUserRemovesIt)
{
    std::string name = UniqueName("shared");
    {
        CVRXGlobalSharedMem first(name);
        first.SetArgument(1, "close");
        pid_t child = ::fork();
        // The child leaves through _exit, so neither its copy of first nor second is destroyed
        // there.
        if (child == 0) {
            CVRXGlobalSharedMem second(name);
            bool ok = second.Existed() && second.GetArgument(1) == "close";
            second.SetArgument(1, "from child");
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // waitpid has returned, so the child's write is complete.
        EXPECT_EQ(first.GetArgument(1), "from child");
    }
    // The inner scope has ended the last use, so the same name starts a new, empty block.
    CVRXGlobalSharedMem again(name);
    EXPECT_FALSE(again.Existed());
    EXPECT_EQ(again.GetArgument(1), "");
}

TEST(SharedBlock, MapAndUnmapRules)
{
    CVRXGlobalSharedMem block(UniqueName("rules"));
    EXPECT_EQ(block.Map(), E_FAIL); // already mapped
    EXPECT_EQ(block.Unmap(), S_OK);
    EXPECT_EQ(block.Unmap(), E_FAIL);
    // Once unmapped, reads give empty text, writes do nothing and the counter pointer is null.
    EXPECT_EQ(block.GetArgument(1), "");
    block.SetArgument(1, "nothing happens");
    EXPECT_EQ(block.TraceFileCounter(), nullptr);
    // An empty name and a zero size are each refused.
    CVRXSharedMemBase unnamed("", 10);
    EXPECT_EQ(unnamed.Map(), E_FAIL);
    CVRXSharedMemBase empty("x", 0);
    EXPECT_EQ(empty.Map(), E_FAIL);
}
