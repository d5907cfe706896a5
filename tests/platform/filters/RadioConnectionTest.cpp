#include "platform/filters/RadioConnection.h"

#include "platform/filters/IHttpRadioSource.h"
#include "support/ClosedPort.h"
#include "support/HttpTestServer.h"
#include "support/WaitUntil.h"
#include "support/WithoutLazyModules.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

namespace {

// A sink whose owner releases the connection from one of its events, as a
// source does that is let go from its own end event.
class ReleasingSink : public IRadioStreamSink {
public:
    enum Moment { AtData, AtEnd };
    explicit ReleasingSink(Moment moment) : m_moment(moment), m_connection(new CRadioConnection) {}

    void Start(const std::string& url) { m_connection->Start(url, "Melodara", this); }
    void OnConnecting() override {}
    bool OnHeaders(const icy::Headers&) override { return true; }
    bool OnData(const std::uint8_t*, std::size_t) override
    {
        if (m_moment == AtData)
            Release();
        return true;
    }
    void OnEnd(long) override
    {
        ++ends;
        if (m_moment == AtEnd)
            Release();
    }

    std::atomic<bool> released{false};
    std::atomic<int> ends{0};

private:
    void Release()
    {
        delete m_connection;
        released = true;
    }

    Moment m_moment;
    CRadioConnection* m_connection;
};

TEST(RadioConnection, ReleasedFromItsOwnThreadEndsWithoutTakingTheProgramDown)
{
    HttpServer server;
    const struct {
        const char* name;
        ReleasingSink::Moment moment;
        std::string url;
        int ends;
    } cases[] = {
        {"in the end event", ReleasingSink::AtEnd, "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/", 1},
        {"while data comes", ReleasingSink::AtData, server.Url("/big"), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Its last touch of the sink is the release it reports.
        auto sink = std::make_unique<ReleasingSink>(c.moment);
        sink->Start(c.url);
        ASSERT_TRUE(WaitUntil([&] { return sink->released.load(); }));
        EXPECT_EQ(c.ends, sink->ends) << "a released connection calls its sink no more";
    }
}

// Keeps how the connection ended.
class EndSink : public IRadioStreamSink {
public:
    void OnConnecting() override {}
    bool OnHeaders(const icy::Headers&) override { return true; }
    bool OnData(const std::uint8_t*, std::size_t) override { return true; }
    void OnEnd(long errorEvent) override { end = errorEvent; }

    std::atomic<long> end{-1};
};

// A program folder that lost the HTTP module ends a connection as a
// broken one, as often as it is made.
TEST(RadioConnection, WithoutItsModuleAConnectionEndsAsBroken)
{
    if (!InProgramCopyWithoutModules())
        return;
    HttpServer server;
    for (int attempt = 0; attempt < 2; ++attempt) {
        EndSink sink;
        CRadioConnection connection;
        connection.Start(server.Url("/big"), "Melodara", &sink);
        ASSERT_TRUE(WaitUntil([&] { return sink.end.load() != -1; })) << attempt;
        EXPECT_EQ(radioevent::ConnectionBroken, sink.end.load()) << attempt;
    }
}

} // namespace
