// The messages between the program and its browser process: whatever a
// field holds (a page, a script with NULs and line ends, megabytes) comes
// out whole and in order, however the socket splits the stream, not one
// byte early; a stream that lies about its lengths is taken as broken, and
// a message over the limit is not sent at all.
#include "platform/webview/WebViewWire.h"

#include <gtest/gtest.h>

#include <chrono>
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

// Reads until count messages came or the peer went, at most 20 s.
std::vector<Message> Receive(int fd, size_t count)
{
    Reader reader;
    std::vector<Message> got;
    Message message;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (got.size() < count && std::chrono::steady_clock::now() < end && reader.ReadFrom(fd, 500))
        while (reader.Next(message))
            got.push_back(message);
    return got;
}

bool WriteAll(int fd, const std::string& bytes)
{
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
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
            EXPECT_EQ(Send(pair.ends[0], message), Sent::Whole);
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

// Split at every byte, a message comes only with its last byte.
TEST(WebViewWire, AMessageSplitAtAnyByteComesOnlyWhenWhole)
{
    const std::string bytes = Encode({Kind::State, 9, {"about:blank", "", "1"}});
    for (size_t split = 1; split < bytes.size(); ++split) {
        SCOPED_TRACE(split);
        SocketPair pair;
        Reader reader;
        Message message;
        ASSERT_TRUE(WriteAll(pair.ends[0], bytes.substr(0, split)));
        ASSERT_TRUE(reader.ReadFrom(pair.ends[1], 1000));
        EXPECT_FALSE(reader.Next(message));
        ASSERT_TRUE(WriteAll(pair.ends[0], bytes.substr(split)));
        ASSERT_TRUE(reader.ReadFrom(pair.ends[1], 1000));
        ASSERT_TRUE(reader.Next(message));
        EXPECT_EQ(message.fields, (std::vector<std::string>{"about:blank", "", "1"}));
        EXPECT_FALSE(reader.Next(message));
    }
}

// The length a message announces: too short for its kind, id and count, or
// over the limit, breaks the stream at once; up to the limit it is waited
// for.
TEST(WebViewWire, TheAnnouncedLengthIsHeldToItsBounds)
{
    const struct {
        uint32_t length;
        bool broken;
    } cases[] = {{0, true}, {1, true}, {8, true}, {9, false}, {kMaxMessage, false}, {kMaxMessage + 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        std::string bytes;
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((c.length >> shift) & 0xFF));
        SocketPair pair;
        Reader reader;
        ASSERT_TRUE(WriteAll(pair.ends[0], bytes));
        EXPECT_EQ(reader.ReadFrom(pair.ends[1], 1000), !c.broken);
    }
    // The shortest message, no fields: kind, id and count.
    SocketPair pair;
    Reader reader;
    Message message;
    ASSERT_TRUE(WriteAll(pair.ends[0], Encode({Kind::Ready, 0, {}})));
    ASSERT_TRUE(reader.ReadFrom(pair.ends[1], 1000));
    ASSERT_TRUE(reader.Next(message));
    EXPECT_EQ(message.kind, Kind::Ready);
    EXPECT_TRUE(message.fields.empty());
}

// A message of the limit comes whole; one byte over it is not sent and the
// stream goes on.
TEST(WebViewWire, AMessageOfTheLimitPassesOneOverItIsNotSent)
{
    // Kind, id, count and the field's length take 13 bytes.
    const std::string atLimit(kMaxMessage - 13, 'p');
    SocketPair pair;
    EXPECT_EQ(Send(pair.ends[0], {Kind::SetPage, 1, {atLimit + "q"}}), Sent::TooLarge);
    std::thread writer([&] {
        EXPECT_EQ(Send(pair.ends[0], {Kind::SetPage, 2, {atLimit}}), Sent::Whole);
    });
    const std::vector<Message> got = Receive(pair.ends[1], 1);
    writer.join();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 2u);
    EXPECT_EQ(got[0].Field(0).size(), atLimit.size());
}

// Numbers in fields: anything but a number of 32 bits is 0, never a throw.
TEST(WebViewWire, ANumberFieldOutOfRangeOrNoneIsZero)
{
    const std::pair<std::string, uint32_t> cases[] = {
        {"0", 0},  {"17", 17}, {"4294967295", 4294967295u}, {"4294967296", 0}, {"99999999999999999999", 0},
        {"", 0},   {"-1", 0},  {"12abc", 0},                {" 5", 0},
    };
    for (const auto& [text, number] : cases) {
        const Message message{Kind::State, 1, {text}};
        EXPECT_EQ(message.Number(0), number) << text;
    }
    EXPECT_EQ(Message{}.Number(3), 0u);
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
