#include "platform/ui/SingleInstanceChannel.h"
#include "platform/ui/UiDispatcher.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ChannelName(const char* what)
{
    return std::string("channel ") + what + " " + std::to_string(::getpid());
}

// Pumps the dispatcher until the condition holds or about 5 s passed.
template <typename Pred>
bool PumpUntil(Pred done)
{
    for (int i = 0; i < 500 && !done(); ++i) {
        ui::WaitForPending(10);
        ui::DispatchPending();
    }
    return done();
}

} // namespace

TEST(SingleInstanceChannel, HandsOverLongArgumentsFromAnotherProcess)
{
    ui::SetUiThread();
    std::string name = ChannelName("handover");
    std::vector<std::vector<std::string>> received;
    CSingleInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name, [&](const std::vector<std::string>& args) { received.push_back(args); }));

    std::string longArg(600, 'z');
    pid_t child = ::fork();
    if (child == 0)
        ::_exit(CSingleInstanceChannel::Send(name, {"melodara", longArg, "ñ.pls"}) ? 0 : 1);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(PumpUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0], (std::vector<std::string>{"melodara", longArg, "ñ.pls"}));
}

TEST(SingleInstanceChannel, EveryHandOverArrivesInOrder)
{
    ui::SetUiThread();
    std::string name = ChannelName("order");
    std::vector<std::string> files;
    CSingleInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name, [&](const std::vector<std::string>& args) { files.push_back(args.at(1)); }));
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(CSingleInstanceChannel::Send(name, {"melodara", "f" + std::to_string(i)}));
    ASSERT_TRUE(PumpUntil([&] { return files.size() == 5; }));
    EXPECT_EQ(files, (std::vector<std::string>{"f0", "f1", "f2", "f3", "f4"}));
}

TEST(SingleInstanceChannel, SendWithoutListenerFailsWithinItsTime)
{
    EXPECT_FALSE(CSingleInstanceChannel::Send(ChannelName("nobody"), {"x"}, 100));
}

TEST(SingleInstanceChannel, ClosedChannelNoLongerListens)
{
    std::string name = ChannelName("closed");
    CSingleInstanceChannel channel;
    ASSERT_TRUE(channel.Listen(name, [](const std::vector<std::string>&) {}));
    channel.Close();
    EXPECT_FALSE(channel.IsListening());
    EXPECT_FALSE(CSingleInstanceChannel::Send(name, {"x"}, 100));
}
