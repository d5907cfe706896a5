/*
 * Checks the CDDB client from disc positions to parsed entries. Disc ids are compared with
 * libdiscid's, for lists of positions and for cue sheets written on the spot. For the network part
 * the tests queue scripted replies on a local server, send a request and check the results, the
 * request text and LastReply, which is empty after a good answer. Further tests bound the time
 * that a reply, a whole look-up or a name resolution may take. Position lists hold the track
 * starts in frames, with the lead-out as their last element.
 */
#include "app/rip/CDDB.h"
#include "CddbTestServer.h"
#include "app/rip/HostResolver.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <discid/discid.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

constexpr int kSectorBytes = 2352;

// The client with fixed hello names, so that requests can be compared.
class TestClient : public CCDDB {
protected:
    std::string HelloUser() override { return "tester"; }
    std::string HelloHost() override { return "box"; }
};

// 75 frames make a second and 4500 a minute, so 204760 frames give 45:30:10.
CCDDBTrackPosition Msf(long frames)
{
    return {int32_t(frames / 4500), int32_t(frames / 75 % 60), int32_t(frames % 75)};
}

// Positions in frames (track starts, then the lead-out), as a track list.
std::vector<CCDDBTrackPosition> Toc(const std::vector<long>& frames)
{
    std::vector<CCDDBTrackPosition> tracks;
    for (long f : frames)
        tracks.push_back(Msf(f));
    return tracks;
}

// libdiscid's CDDB id for the same positions.
uint32_t LibDiscId(const std::vector<long>& frames)
{
    // discid_put takes the lead-out first and the track starts after it, so the last element moves
    // to the front: {150, 20000, 204760} becomes {204760, 150, 20000}.
    std::vector<int> offsets{int(frames.back())};
    for (std::size_t i = 0; i + 1 < frames.size(); ++i)
        offsets.push_back(int(frames[i]));
    DiscId* disc = discid_new();
    EXPECT_EQ(1, discid_put(disc, 1, int(frames.size() - 1), offsets.data()));
    // The id string belongs to the disc object, so it is turned into a number before discid_free.
    uint32_t id = uint32_t(std::strtoul(discid_get_freedb_id(disc), nullptr, 16));
    discid_free(disc);
    return id;
}

TEST(CDDBDiscIdTest, EqualsLibDiscIdForATableOfContents)
{
    const std::vector<std::vector<long>> tables = {
        {150, 20000, 45 * 4500 + 30 * 75 + 10},          // length term 2728
        {4500, 30000, 60000, 90000},                      // first track at 1:00:00
        {150, 150 + 75 * 60 * 74},                        // one long track
        {183, 15723, 33477, 51100, 70123, 94040, 117522}, // odd frames
    };
    for (const auto& frames : tables) {
        SCOPED_TRACE(frames.size());
        EXPECT_EQ(LibDiscId(frames), CCDDB::ComputeDiscId(Toc(frames)));
    }
    // Bits 8 to 23 of the id hold the playing time in seconds, from the first track to the
    // lead-out: 204760 / 75 = 2730, less 150 / 75 = 2, is 2728. The second table gives 1200 - 60 =
    // 1140.
    EXPECT_EQ(2728u, (CCDDB::ComputeDiscId(Toc(tables[0])) >> 8) & 0xFFFF);
    EXPECT_EQ(uint32_t(90000 / 75 - 60), (CCDDB::ComputeDiscId(Toc(tables[1])) >> 8) & 0xFFFF);
}

// A cue sheet over one zero-filled bin: tracks of the given kinds and lengths
// in sectors. Returns the expected positions (frames, with the lead-out).
std::vector<long> MakeImage(const TempDir& dir, const std::string& name,
                            const std::vector<std::pair<const char*, long>>& tracks)
{
    std::ofstream cue(dir.file(name + ".cue"));
    cue << "FILE \"" << name << ".bin\" BINARY\n";
    std::vector<long> frames;
    long sector = 0;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        char line[96];
        // INDEX times count from the start of the bin, without the 150 frames that precede it on a
        // disc. Sector 1337, for example, is written as 00:17:62.
        std::snprintf(line, sizeof(line), "  TRACK %02zu %s\n    INDEX 01 %02ld:%02ld:%02ld\n", i + 1, tracks[i].first,
                      sector / 4500, sector / 75 % 60, sector % 75);
        cue << line;
        // Disc positions include the two seconds, or 150 frames, before the first track. Lengths
        // of 1000, 337 and 2222 give 150, 1150, 1487 and a lead-out of 3709.
        frames.push_back(sector + 150);
        sector += tracks[i].second;
    }
    frames.push_back(sector + 150);
    // resize_file needs a file that exists, so an empty one is made and closed first. The bytes
    // added to it read as zeros.
    std::ofstream(dir.file(name + ".bin")).close();
    std::filesystem::resize_file(dir.file(name + ".bin"), std::uintmax_t(sector) * kSectorBytes);
    return frames;
}

TEST(CDDBDiscIdTest, ReadsTheTableOfContentsOfImages)
{
    TempDir dir;
    std::vector<std::pair<const char*, long>> many(99, {"AUDIO", 160});
    const struct {
        std::string name;
        std::vector<std::pair<const char*, long>> tracks;
    } images[] = {
        {"one", {{"AUDIO", 3000}}},
        {"three", {{"AUDIO", 1000}, {"AUDIO", 337}, {"AUDIO", 2222}}},
        {"many", many},
        {"datafirst", {{"MODE1/2352", 1500}, {"AUDIO", 800}, {"AUDIO", 900}}},
    };
    for (const auto& image : images) {
        SCOPED_TRACE(image.name);
        std::vector<long> frames = MakeImage(dir, image.name, image.tracks);
        CCDDB client;
        std::vector<CCDDBTrackPosition> tracks;
        ASSERT_TRUE(client.ReadTableOfContents(dir.file(image.name + ".cue"), tracks));
        ASSERT_EQ(frames.size(), tracks.size());
        for (std::size_t i = 0; i < frames.size(); ++i)
            EXPECT_EQ(frames[i], tracks[i].minutes * 4500L + tracks[i].seconds * 75 + tracks[i].frames) << i;
        uint32_t id = 0;
        ASSERT_TRUE(client.GetDiscId(dir.file(image.name + ".cue"), id));
        EXPECT_EQ(LibDiscId(frames), id);
    }
    // A data-only disc gives no table of contents; neither does a missing image.
    MakeImage(dir, "data", {{"MODE1/2352", 1500}});
    CCDDB client;
    std::vector<CCDDBTrackPosition> tracks;
    uint32_t id = 0;
    EXPECT_FALSE(client.ReadTableOfContents(dir.file("data.cue"), tracks));
    EXPECT_TRUE(tracks.empty());
    EXPECT_FALSE(client.GetDiscId(dir.file("data.cue"), id));
    EXPECT_FALSE(client.ReadTableOfContents(dir.file("absent.cue"), tracks));
}

TEST(CDDBHelloTest, NamesTheUserAndHostInLettersAndDigits)
{
    CCDDB client;
    // The plain client is used here, not TestClient, so the names are the ones the base class
    // finds and only their form can be checked.
    EXPECT_TRUE(std::regex_match(client.MakeHelloText(),
                                 std::regex("hello=[A-Za-z0-9_]+\\+[A-Za-z0-9_]+\\+MfcCDDB\\+1\\.27&proto=5")))
        << client.MakeHelloText();
}

class CDDBServerTest : public ::testing::Test {
protected:
    CCDDBServer Server() const { return {"127.0.0.1", uint16_t(m_server.Port()), CCDDB::kLookupPath}; }
    std::vector<CCDDBTrackPosition> Tracks() const { return Toc({150, 20000, 45 * 4500 + 30 * 75 + 10}); }

    CddbTestServer m_server;
    TestClient m_client;
};

TEST_F(CDDBServerTest, QueriesTheServer)
{
    // The second result has no slash and has spare spaces around its title, and "bad" has too few
    // fields, so two results are expected from three lines.
    const std::string listed = "211 Found inexact matches, list follows (until terminating `.')\r\n"
                               "rock 7a0b1c0d Artist / Album\r\nmisc 0a0b1c0e  Other Disc \r\nbad\r\n.\r\n";
    std::string unixLines = listed;
    unixLines = std::regex_replace(unixLines, std::regex("\r\n"), "\n");
    const struct {
        const char* name;
        CddbTestServer::Reply reply;
        bool found;
        std::size_t count;
        bool replyKept;
    } cases[] = {
        {"exact", CddbTestServer::Whole("200 rock 7a0b1c0d Artist / Album\r\n"), true, 1, false},
        {"inexact crlf", CddbTestServer::Whole(listed), true, 2, false},
        {"inexact lf", CddbTestServer::Whole(unixLines), true, 2, false},
        {"no match", CddbTestServer::Whole("202 No match for disc ID 7a0b1c0d.\r\n"), false, 0, true},
        {"error", CddbTestServer::Whole("500 Command syntax error\r\n"), false, 0, true},
        {"short body", {{{CddbTestServer::Header() + "20", 0}}}, false, 0, true},
        {"bad category", CddbTestServer::Whole("200 rock&x=1 7a0b1c0d Artist / Album\r\n"), false, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Queue(c.reply);
        // A leftover result is passed in: the count of 0 in the failing cases shows that SendQuery
        // empties the vector even then.
        std::vector<CCDDBQueryResult> results{{"old", 1, "", ""}};
        EXPECT_EQ(c.found, m_client.SendQuery(Server(), 0x12345678, Tracks(), results));
        ASSERT_EQ(c.count, results.size());
        EXPECT_EQ(c.replyKept, !m_client.LastReply().empty());
        if (c.count > 0) {
            EXPECT_EQ("rock", results[0].category);
            EXPECT_EQ(0x7a0b1c0du, results[0].discId);
            EXPECT_EQ("Artist", results[0].artist);
            EXPECT_EQ("Album", results[0].title);
        }
        if (c.count > 1) {
            EXPECT_EQ(0x0a0b1c0eu, results[1].discId);
            EXPECT_EQ("", results[1].artist);
            EXPECT_EQ("Other Disc", results[1].title);
        }
    }
    EXPECT_EQ(kCddbErrorProtoNoSupport, m_client.SocketError());
    ASSERT_FALSE(m_server.Requests().empty());
    // The id is sent as given, in eight hex digits, and not worked out from the tracks. Then come
    // the track count, the starts in frames and the length in seconds, 204760 / 75 = 2730.
    EXPECT_EQ("GET /~cddb/cddb.cgi?cmd=cddb+query+12345678+2+150+20000+2730&hello=tester+box+MfcCDDB+1.27&proto=5 "
              "HTTP/1.0\r\n\r\n",
              m_server.Requests()[0]);
}

// Wraps extra in a complete reply for two tracks. extra must end its own last line, since the
// closing dot follows it directly, while submitted gets its line end here. The tab and the spaces
// before the offsets, and the two ids after DISCID, give the parser some variety to cope with.
std::string Entry(const std::string& extra, const std::string& submitted = "# Submitted via: cddbd 1.5.2PL0 beta")
{
    return "210 rock 7a0b1c0d CD database entry follows (until terminating `.')\r\n"
           "# xmcd CD database file\r\n#\r\n# Track frame offsets:\r\n#\t150\r\n#       20000\r\n#\r\n"
           "# Disc length: 2730 seconds\r\n#\r\n# Revision: 3\r\n" +
           submitted + "\r\n#\r\nDISCID=7a0b1c0d,7a0b1c0e\r\n" + extra + ".\r\n";
}

// The titles come with their EXTT lines, since an entry with titles but no extended data is
// refused, as the test of broken entries shows.
const std::string kTracks = "TTITLE0=First\r\nTTITLE1=Second\r\nEXTT0=\r\nEXTT1=\r\n";

TEST_F(CDDBServerTest, ReadsAndParsesAnEntry)
{
    // Repeated DTITLE lines are joined without a space ("The Al" and "bum"), the comma closing
    // PLAYORDER adds no third number, and the unknown key is passed over.
    m_server.Queue(CddbTestServer::Whole(
        Entry("DTITLE=The Band / The Al\r\nDTITLE=bum\r\nDYEAR=1998\r\nDGENRE=Rock\r\n" + kTracks +
              "EXTD=Line\\none\\ttab \\\\n kept\r\nPLAYORDER=2,1,\r\nUNKNOWN=1\r\n")));
    CCDDBEntry entry;
    ASSERT_TRUE(m_client.ReadEntry(Server(), "rock", 0x7a0b1c0d, entry));
    EXPECT_EQ("GET /~cddb/cddb.cgi?cmd=cddb+read+rock+7a0b1c0d&hello=tester+box+MfcCDDB+1.27&proto=5 HTTP/1.0\r\n\r\n",
              m_server.Requests().back());
    EXPECT_EQ((std::vector<int32_t>{150, 20000}), entry.trackFrameOffsets);
    EXPECT_EQ(2730, entry.discLength);
    EXPECT_EQ(3, entry.revision);
    EXPECT_EQ("cddbd", entry.clientName);
    EXPECT_EQ("1.5.2PL0", entry.clientVersion);
    EXPECT_EQ("beta", entry.clientComment);
    EXPECT_EQ("The Band", entry.artist);
    EXPECT_EQ("The Album", entry.title);
    EXPECT_EQ(1998, entry.year);
    EXPECT_EQ("Rock", entry.genre);
    EXPECT_EQ((std::vector<std::string>{"First", "Second"}), entry.trackTitles);
    // The text sent holds a backslash and n for a line break, and a backslash and t for a tab. A
    // doubled backslash becomes a single one, and the n after it stays a letter.
    EXPECT_EQ("Line\none\ttab \\n kept", entry.extendedData);
    EXPECT_EQ((std::vector<int32_t>{2, 1}), entry.playOrder);
    EXPECT_TRUE(m_client.LastReply().empty());
}

// Protocol level 5 replies are Latin-1; a server that sends UTF-8 anyway is
// taken as it is.
TEST_F(CDDBServerTest, ReadsLatin1EntriesAsUtf8)
{
    // The byte F6 alone is not valid UTF-8 here and is converted to C3 B6. The second case already
    // has those bytes and must come through unchanged, not converted twice.
    const struct {
        const char* dtitle;
        const char* track;
    } cases[] = {
        {"Bj\xF6rk / Homog\xE9nic", "J\xF3ga"},
        {"Bj\xC3\xB6rk / Homog\xC3\xA9nic", "J\xC3\xB3ga"},
    };
    for (const auto& c : cases) {
        m_server.Queue(CddbTestServer::Whole(Entry(std::string("DTITLE=") + c.dtitle + "\r\nTTITLE0=" + c.track +
                                                   "\r\nTTITLE1=Bachelorette\r\nEXTT0=\r\nEXTT1=\r\n")));
        CCDDBEntry entry;
        ASSERT_TRUE(m_client.ReadEntry(Server(), "rock", 0x7a0b1c0d, entry));
        EXPECT_EQ("Bj\xC3\xB6rk", entry.artist);
        EXPECT_EQ("Homog\xC3\xA9nic", entry.title);
        EXPECT_EQ("J\xC3\xB3ga", entry.trackTitles.at(0));
    }
    m_server.Queue(CddbTestServer::Whole("200 rock 7a0b1c0d Bj\xF6rk / Post\r\n"));
    std::vector<CCDDBQueryResult> results;
    ASSERT_TRUE(m_client.SendQuery(Server(), 0x7a0b1c0d, Toc({150, 20000, 45 * 4500}), results));
    EXPECT_EQ("Bj\xC3\xB6rk", results[0].artist);
}

TEST_F(CDDBServerTest, RefusesBrokenEntries)
{
    const struct {
        const char* name;
        std::string body;
        bool valid;
    } cases[] = {
        {"no version", Entry("DTITLE=A / B\r\n" + kTracks, "# Submitted via: cddbd"), false},
        {"no submitter", Entry("DTITLE=A / B\r\n" + kTracks, "#"), false},
        {"titles without extended data", Entry("DTITLE=A / B\r\nTTITLE0=First\r\nTTITLE1=Second\r\n"), false},
        {"no disc title", Entry(kTracks), false},
        {"short disc id", std::regex_replace(Entry("DTITLE=A / B\r\n" + kTracks), std::regex("DISCID=.*\r\n"),
                                             "DISCID=7a0b1c\r\n"),
         false},
        {"not a 21x code", "401 rock 7a0b1c0d No such CD entry in database.\r\n.\r\n", false},
        {"no second line", "210 rock 7a0b1c0d\r\n.\r\n", false},
        {"huge and negative indexes", Entry("DTITLE=A / B\r\n" + kTracks +
                                            "TTITLE4000000000=x\r\nTTITLE100=x\r\nTTITLE-1=x\r\nEXTT99999999999=x\r\n"),
         true},
        {"no separator", Entry("DTITLE=Only Title\r\n" + kTracks), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Queue(CddbTestServer::Whole(c.body));
        CCDDBEntry entry;
        EXPECT_EQ(c.valid, m_client.ReadEntry(Server(), "rock", 0x11223344, entry));
        // The entry carries the requested id whether or not parsing succeeds, and not the 7a0b1c0d
        // found in the text.
        EXPECT_EQ(0x11223344u, entry.discId);
        EXPECT_EQ(c.valid, m_client.LastReply().empty());
        if (c.valid) {
            // The two frame offsets fit two tracks: titles numbered 100, 4000000000 or -1 are
            // dropped and do not lengthen the vector.
            EXPECT_EQ(2u, entry.trackTitles.size());
        }
    }
    // A category that is no plain word is never sent.
    std::size_t sent = m_server.Requests().size();
    // The & would begin another parameter in the request line. The unchanged request count shows
    // that the refusal comes before anything is sent.
    CCDDBEntry refused;
    EXPECT_FALSE(m_client.ReadEntry(Server(), "rock&cmd=x", 0x11223344, refused));
    EXPECT_EQ(sent, m_server.Requests().size());
    EXPECT_EQ(0x11223344u, refused.discId);

    CCDDBEntry entry;
    // Without " / " to split at, the whole disc title serves as both artist and title.
    ASSERT_TRUE(entry.Parse(Entry("DTITLE=Only Title\r\n" + kTracks)));
    EXPECT_EQ("Only Title", entry.artist);
    EXPECT_EQ("Only Title", entry.title);
}

TEST_F(CDDBServerTest, ReceivesRepliesInPiecesWithinTheirBounds)
{
    // A single wait may last 400 ms and a whole reply 1000 ms, so that the two limits can be told
    // apart.
    m_client.SetReceiveTimeout(400);
    m_client.SetReplyDeadline(1000);
    const std::string body = "200 rock 7a0b1c0d Artist / Album\r\n";
    std::string all = CddbTestServer::Header() + body;
    CddbTestServer::Reply split;
    // The whole reply, header included, goes out in seven-byte pieces, so the cuts fall inside
    // lines and words and the client has to join them.
    for (std::size_t i = 0; i < all.size(); i += 7)
        split.pieces.push_back({all.substr(i, 7), 2});
    // Twenty lines, 150 ms apart, need 3000 ms. Each gap is below the 400 ms wait, so it is the
    // 1000 ms deadline that has to end the reply, after about six lines.
    CddbTestServer::Reply trickle{{{CddbTestServer::Header() + "211 list\r\n", 0}}};
    for (int i = 0; i < 20; ++i)
        trickle.pieces.push_back({"rock 7a0b1c0d x\r\n", 150});
    const struct {
        const char* name;
        CddbTestServer::Reply reply;
        bool found;
        std::size_t linesSent = 0; // after the header, where the deadline cuts the reply short
    } cases[] = {
        {"split everywhere", split, true},
        {"header split at its end", {{{"HTTP/1.0 200 OK\r\n\r", 0}, {"\n" + body, 50}}}, true},
        {"no terminator, closed", {{{CddbTestServer::Header() + "211 list\r\nrock 7a0b1c0d x\r\n", 0}}}, false},
        {"no terminator, held open", {{{CddbTestServer::Header() + "211 list\r\n", 0}}, true}, false},
        {"early close", {{{"HTTP/1.0 200 OK\r\nContent-", 0}}}, false},
        {"trickle past the deadline", trickle, false, trickle.pieces.size() - 1},
        {"endless", {{{CddbTestServer::Header() + "211 list\r\n", 0}}, false, true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Queue(c.reply);
        std::vector<CCDDBQueryResult> results;
        EXPECT_EQ(c.found, m_client.SendQuery(Server(), 0x7a0b1c0d, Tracks(), results));
        EXPECT_LE(m_client.LastReply().size(), CCDDB::kMaxReply);
        const std::string& kept = m_client.LastReply();
        std::size_t lines = 0;
        const std::string line = "rock 7a0b1c0d";
        // Counts the result lines that were taken, searching on from just past the start of the
        // last one found. For the trickle, linesSent is 21 pieces less the header piece, so 20.
        for (std::size_t at = kept.find(line); at != std::string::npos; at = kept.find(line, at + 1))
            ++lines;
        if (c.linesSent)
            EXPECT_LT(lines, c.linesSent) << "the reply was taken past its deadline";
    }
}

// One deadline bounds the whole look-up, however long each wait may be: a
// server that never answers, one that answers a line at a time, and a
// cancel from another thread all end the request well before its waits do.
TEST_F(CDDBServerTest, EndsARequestAtTheLookUpsDeadline)
{
    // Waits that outlast the test: only the look-up's deadline or its cancel ends a request.
    m_client.SetReceiveTimeout(3600000);
    m_client.SetReplyDeadline(3600000);
    CddbTestServer::Reply slow{{{CddbTestServer::Header() + "211 list\r\n", 0}}};
    // 200 lines at 100 ms each take 20 seconds, far beyond the 500 ms deadline, while no single
    // gap comes near the limit for one wait.
    for (int i = 0; i < 200; ++i)
        slow.pieces.push_back({"rock 7a0b1c0d x\r\n", 100});
    const struct {
        const char* name;
        CddbTestServer::Reply reply;
        bool cancelled;
    } cases[] = {
        {"silent", {{}, true}, false},
        {"slow", slow, false},
        {"silent, cancelled", {{}, true}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_server.Queue(c.reply);
        std::atomic<bool> cancel{false};
        m_client.SetCancelFlag(&cancel);
        // In the cancelled case the deadline is a minute away, so an early end has to come from
        // the flag. TimedOut below tells the two endings apart.
        m_client.SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(c.cancelled ? 60000 : 500));
        std::thread canceller([&] {
            if (c.cancelled)
                WaitUntil([&] { return !m_server.Requests().empty(); }) && (cancel = true);
        });
        std::vector<CCDDBQueryResult> results;
        EXPECT_FALSE(m_client.SendQuery(Server(), 0x7a0b1c0d, Tracks(), results));
        // Joined before cancel goes out of scope, as the thread writes to it through a reference.
        canceller.join();
        EXPECT_EQ(!c.cancelled, m_client.TimedOut());
        // The client outlives cancel, so the pointer is taken back before this turn of the loop
        // ends.
        m_client.SetCancelFlag(nullptr);
    }
}

// A name resolution that hangs (a dead name server) is given up at the
// deadline or on a cancel; the resolving thread ends by itself later.
TEST(CDDBHostResolverTest, GivesUpAHangingResolutionAtTheDeadline)
{
    // The flags are shared with the resolving threads, which may still be running after Resolve
    // has given up. Shared ownership keeps them alive for as long as a thread needs them.
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<int>>(0);
    CHostResolver hanging([release, ended](const char* host, const char* port, const addrinfo* hints, addrinfo** found) {
        WaitUntil([&] { return release->load(); }, std::chrono::milliseconds(60000));
        const int status = ::getaddrinfo(host, port, hints, found);
        ++*ended;
        return status;
    });
    for (bool cancelled : {false, true}) {
        SCOPED_TRACE(cancelled);
        std::atomic<bool> cancel{cancelled};
        // The first turn has to end by its 300 ms deadline. In the second the flag is already set
        // and the deadline is a minute away, so the cancel has to end it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(cancelled ? 60000 : 300);
        // Starts as the opposite of the expected value, so the check proves that Resolve wrote it.
        // The last part of the test does the same with TimedOut.
        CHostResolver::Outcome outcome = CHostResolver::Outcome::Found;
        EXPECT_EQ(nullptr, hanging.Resolve("127.0.0.1", 80, deadline, &cancel, outcome));
        EXPECT_EQ(ended->load(), 0) << "the resolution was waited for";
        EXPECT_EQ(CHostResolver::Outcome::TimedOut, outcome);
    }
    *release = true;
    EXPECT_TRUE(WaitUntil([&] { return ended->load() == 2; }));

    CHostResolver::Outcome outcome = CHostResolver::Outcome::TimedOut;
    auto found = CHostResolver().Resolve("127.0.0.1", 80, std::chrono::steady_clock::now() + std::chrono::seconds(10),
                                         nullptr, outcome);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(CHostResolver::Outcome::Found, outcome);
}

TEST_F(CDDBServerTest, FailsWithoutAServer)
{
    // Port 1 on this machine is expected to have no listener, so the connection fails and there is
    // no reply to keep.
    CCDDBServer closed{"127.0.0.1", 1, CCDDB::kLookupPath};
    std::vector<CCDDBQueryResult> results;
    EXPECT_FALSE(m_client.SendQuery(closed, 1, Tracks(), results));
    EXPECT_TRUE(m_client.LastReply().empty());
}

TEST(CDDBServerSettingTest, ReadsHostAndPort)
{
    // The port defaults to 80 and spaces around the setting are ignored. A missing host, an empty
    // port, 0, 65536 (one more than 16 bits hold) and a port with a letter in it are refused.
    const struct {
        const char* setting;
        bool valid;
        const char* host;
        uint16_t port;
    } cases[] = {
        {"cddb.example", true, "cddb.example", 80}, {"127.0.0.1:8880", true, "127.0.0.1", 8880},
        {" cddb.example:81 ", true, "cddb.example", 81}, {"", false, "", 0}, {":80", false, "", 0},
        {"host:", false, "", 0}, {"host:0", false, "", 0}, {"host:65536", false, "", 0}, {"host:8x", false, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        CCDDBServer server;
        ASSERT_EQ(c.valid, CCDDB::ParseServer(c.setting, server));
        if (c.valid) {
            EXPECT_EQ(c.host, server.host);
            EXPECT_EQ(c.port, server.port);
            EXPECT_EQ("/~cddb/cddb.cgi", server.cgiPath);
        }
    }
}

} // namespace
