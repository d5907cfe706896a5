#include "tests/medialib/radio/RadioFixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The test's own server (tests/fixtures/radio_hostile_server.py) with an
// MP3 file of its own for the streams that carry audio.
class HostileServer {
public:
    HostileServer()
    {
        std::string mp3 = m_dir.file("tone.mp3");
        if (std::system(("ffmpeg -v error -f lavfi -i sine=frequency=1000:duration=6:sample_rate=44100 -ac 2 "
                         "-c:a libmp3lame -b:a 128k '" + mp3 + "'").c_str()) != 0)
            return;
        const char* source = std::getenv("MELODARA_SOURCE_DIR");
        std::string script = std::string(source ? source : ".") + "/tests/fixtures/radio_hostile_server.py";
        int out[2];
        if (::pipe(out) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execl("/usr/bin/python3", "python3", script.c_str(), mp3.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        char line[16] = {};
        for (std::size_t n = 0; n + 1 < sizeof line && ::read(out[0], line + n, 1) == 1 && line[n] != '\n'; ++n) {
        }
        ::close(out[0]);
        m_port = std::atoi(line);
    }
    ~HostileServer()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    TempDir m_dir;
    pid_t m_pid = -1;
    int m_port = 0;
};

// The titles of the new-title events, in order.
std::vector<std::string> NewTitles(RadioEventLog& log)
{
    std::vector<std::string> titles;
    for (const RadioEvent& e : log.Events())
        if (e.code == radioevent::NewTitle)
            titles.push_back(e.title);
    return titles;
}

} // namespace

TEST_F(RadioTest, HostileRepliesGiveBoundedErrors)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    struct Case {
        const char* path;
        long event;
    } cases[] = {
        {"/aacp", radioevent::UnsupportedFormat},
        {"/garbage", radioevent::UnsupportedFormat},
        {"/bigheaders", radioevent::HttpError},
        {"/bigmetaint", radioevent::HttpError},
    };
    for (const Case& c : cases) {
        RadioEventLog caseLog;
        HRESULT hr = E_FAIL;
        CDSLibHttpRadio2 radio(&hr);
        ASSERT_EQ(S_OK, hr);
        radio.SetCallback(0, 0, &caseLog, &RadioEventLog::Callback);
        radio.SetUrl(server.Url(c.path).c_str());
        EXPECT_EQ(S_OK, radio.Play());
        EXPECT_TRUE(caseLog.WaitFor(c.event)) << c.path << ::testing::PrintToString(caseLog.Codes());
        EXPECT_TRUE(WaitUntil([&] { return !radio.IsRunning(); }, std::chrono::milliseconds(3000))) << c.path;
        EXPECT_EQ(0, caseLog.Count(radioevent::Connected)) << c.path;
    }
}

TEST_F(RadioTest, MetadataSplitAtEveryByteStillGivesTheTitles)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    auto radio = MakeRadio(server.Url("/slowmeta"));
    EXPECT_EQ(S_OK, radio->Play());
    ASSERT_TRUE(log.WaitFor(radioevent::NewTitle, 2));
    EXPECT_EQ((std::vector<std::string>{"One", "Two"}), NewTitles(log));
    EXPECT_EQ("Slow Meta", log.Last(radioevent::Connected).name);
    EXPECT_NEAR(1000, WaveFrequency(*radio), 30);
}

TEST_F(RadioTest, TheSameTitleSentInAnotherEncodingIsANewTitle)
{
    HostileServer server;
    ASSERT_GT(server.Port(), 0);
    auto radio = MakeRadio(server.Url("/encodings"));
    EXPECT_EQ(S_OK, radio->Play());
    ASSERT_TRUE(log.WaitFor(radioevent::NewTitle, 3));
    EXPECT_EQ((std::vector<std::string>{"Canción", "Canción", "Fin"}), NewTitles(log));
}
