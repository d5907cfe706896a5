// The messages between the program and its browser process: whatever a
// field holds (a page, a script with NULs and line ends, megabytes) comes
// out whole and in order, however the socket splits the stream, and a
// stream that lies about its lengths is taken as broken.
#include "platform/webview/WebViewWire.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace ui::wire;

namespace {

struct SocketPair {
    int ends[2];
    SocketPair() { EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~SocketPair()
    {
        ::close(ends[0]);
        ::close(ends[1]);
    }
};

// Reads until count messages came or the peer went.
std::vector<Message> Receive(int fd, size_t count)
{
    Reader reader;
    std::vector<Message> got;
    Message message;
    while (got.size() < count && reader.ReadFrom(fd, 5000))
        while (reader.Next(message))
            got.push_back(message);
    return got;
}

} // namespace

TEST(WebViewWire, FieldsOfAnyContentAndSizeArriveWholeAndInOrder)
{
    const std::string binary("a\0b\r\n\xff\x01", 7);
    const std::string big(3 << 20, 'x');
    const std::vector<Message> sent{{Kind::RunScript, 7, {"document.title + '\\n'", binary}},
                                    {Kind::SetPage, 1, {big}},
                                    {Kind::Answer, 0xFFFFFFFFu, {}},
                                    {Kind::State, 2, {"", "1", "2"}}};
    SocketPair pair;
    std::thread writer([&] {
        for (const Message& message : sent)
            EXPECT_TRUE(Send(pair.ends[0], message));
    });
    const std::vector<Message> got = Receive(pair.ends[1], sent.size());
    writer.join();
    ASSERT_EQ(got.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        EXPECT_EQ(got[i].kind, sent[i].kind);
        EXPECT_EQ(got[i].id, sent[i].id);
        EXPECT_EQ(got[i].fields, sent[i].fields);
    }
}

TEST(WebViewWire, AMessageSplitAcrossWritesWaitsForItsEnd)
{
    const std::string bytes = Encode({Kind::LoadUrl, 3, {"file:///tmp/p%20q.html"}});
    SocketPair pair;
    Reader reader;
    Message message;
    ASSERT_EQ(::write(pair.ends[0], bytes.data(), 5), 5);
    ASSERT_TRUE(reader.ReadFrom(pair.ends[1], 1000));
    EXPECT_FALSE(reader.Next(message));
    ASSERT_EQ(::write(pair.ends[0], bytes.data() + 5, bytes.size() - 5), static_cast<ssize_t>(bytes.size() - 5));
    ASSERT_TRUE(reader.ReadFrom(pair.ends[1], 1000));
    ASSERT_TRUE(reader.Next(message));
    EXPECT_EQ(message.Field(0), "file:///tmp/p%20q.html");
}

TEST(WebViewWire, APeerThatClosesOrLiesAboutLengthsEndsTheStream)
{
    {
        SocketPair pair;
        ::shutdown(pair.ends[0], SHUT_WR);
        Reader reader;
        EXPECT_FALSE(reader.ReadFrom(pair.ends[1], 1000));
    }
    std::string lying = Encode({Kind::LoadUrl, 1, {"abc"}});
    lying[13] = '\x7f'; // the field's length beyond the message
    SocketPair pair;
    ASSERT_EQ(::write(pair.ends[0], lying.data(), lying.size()), static_cast<ssize_t>(lying.size()));
    Reader reader;
    Message message;
    EXPECT_FALSE(reader.ReadFrom(pair.ends[1], 1000));
    EXPECT_FALSE(reader.Next(message));
}

TEST(WebViewWire, APageSetupPassesWholeWhateverTheLocale)
{
    ui::PrintPageSetup setup;
    setup.landscape = true;
    setup.paper = "na_letter";
    setup.marginTop = 0.5;
    setup.marginBottom = 1.25;
    setup.marginLeft = 0.1;
    setup.marginRight = 2;
    setup.printer = "Print to File";
    setup.outputFile = "/tmp/a b.pdf";
    Message message{Kind::Print, 1, {"1"}};
    AppendSetup(message.fields, setup);
    const ui::PrintPageSetup back = SetupOf(message, 1);
    EXPECT_TRUE(back.landscape);
    EXPECT_EQ(back.paper, setup.paper);
    EXPECT_DOUBLE_EQ(back.marginTop, 0.5);
    EXPECT_DOUBLE_EQ(back.marginBottom, 1.25);
    EXPECT_DOUBLE_EQ(back.marginLeft, 0.1);
    EXPECT_DOUBLE_EQ(back.marginRight, 2);
    EXPECT_EQ(back.printer, setup.printer);
    EXPECT_EQ(back.outputFile, setup.outputFile);
}
