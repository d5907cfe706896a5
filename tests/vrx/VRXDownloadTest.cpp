#include "vrx/VRXDownload.h"
#include "vrx/VRXFileTool.h"

#include "support/FailingCommit.h"
#include "support/FreshProcess.h"
#include "support/HttpTestServer.h"
#include "support/MappedLibraries.h"
#include "support/TempDir.h"
#include "support/TraceCapture.h"
#include "support/WithoutLazyModules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string ServerBody()
{
    std::string body;
    for (int i = 0; i < 3000; ++i)
        body += static_cast<char>((i * 7) % 256);
    return body;
}

class VRXDownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* var : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
            unsetenv(var);
        ASSERT_GT(server.Port(), 0);
    }
    // True when nothing but the target (if any) is in the folder.
    bool OnlyTarget() const
    {
        int entries = 0;
        for (auto& e : std::filesystem::directory_iterator(dir.path()))
            entries += e.path().filename() == "target" ? 0 : 1;
        return entries == 0;
    }
    HttpServer server;
    TempDir dir;
};

TEST_F(VRXDownloadTest, RepliesDecideTheOutcome)
{
    struct Case {
        const char* path;
        bool ok;
    } cases[] = {{"/ok", true}, {"/redirect", true}, {"/missing", false}, {"/badredirect", false}};
    for (const Case& c : cases) {
        std::string target = dir.file("target");
        std::ofstream(target) << "old";
        EXPECT_EQ(CVRXFileTool::DownloadFile(server.Url(c.path), target), c.ok ? TRUE : FALSE) << c.path;
        EXPECT_EQ(ReadWholeFile(target), c.ok ? ServerBody() : std::string("old")) << c.path;
        EXPECT_TRUE(OnlyTarget()) << c.path;
    }
}

// A whole reply that the disk cannot keep fails the download and leaves the
// old file as it was.
TEST_F(VRXDownloadTest, AReplyTheDiskCannotKeepLeavesTheOldFile)
{
    const std::string target = dir.file("target");
    std::ofstream(target) << "old";
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        FailingCommit failing(step);
        EXPECT_EQ(CVRXFileTool::DownloadFile(server.Url("/ok"), target), FALSE);
        EXPECT_EQ(1, failing.Attempts());
        EXPECT_TRUE(KeptWhole(target, "old"));
    }
}

TEST_F(VRXDownloadTest, SlowReplyTimesOutWithoutPartialFile)
{
    VRXDownloadOptions options;
    options.totalTimeoutMs = 1500;
    // The server stalls for longer than the test runs: only the timeout ends the download.
    EXPECT_EQ(VRXDownload(server.Url("/slow"), dir.file("target"), options), E_FAIL);
    EXPECT_FALSE(PathExists(dir.file("target")));
    EXPECT_TRUE(OnlyTarget());
}

TEST_F(VRXDownloadTest, SizeCapAndSchemes)
{
    VRXDownloadOptions options;
    options.maxBytes = 50000;
    EXPECT_EQ(VRXDownload(server.Url("/big"), dir.file("target"), options), E_FAIL);
    EXPECT_FALSE(PathExists(dir.file("target")));
    options.maxBytes = 100000;
    EXPECT_EQ(VRXDownload(server.Url("/big"), dir.file("target"), options), S_OK);
    EXPECT_EQ(CVRXFileTool::GetFileSize(dir.file("target")), 100000u);

    for (const char* url : {"file:///etc/passwd", "gopher://127.0.0.1/", "", "ftp2://x"})
        EXPECT_EQ(VRXDownload(url, dir.file("other")), E_INVALIDARG) << url;
    EXPECT_TRUE(FAILED(VRXDownload(server.Url("/ok"), dir.file("no/such/folder/f"))));
}

// A reply that gives no length (chunked), where libcurl's own cap never
// acts, is stopped at the download's cap (a cap of 0 is none, for the reply
// and the request alike); one that ends before the length it gave is no
// download. Either fails and keeps the target as it was.
TEST_F(VRXDownloadTest, AReplyOverTheCapOrOneCutShortFailsAndKeepsTheTarget)
{
    const struct {
        const char* path;
        ULONGLONG cap;
        HRESULT result;
        std::uintmax_t size;
    } cases[] = {
        {"/chunked/100001", 100000, E_FAIL, 0},
        {"/chunked/1000000", 100000, E_FAIL, 0},
        {"/chunked/100000", 100000, S_OK, 100000},
        {"/chunked/1000000", 0, S_OK, 1000000},
        {"/big", 0, S_OK, 100000},
        {"/cutshort", kVRXDownloadMaxBytes, E_FAIL, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " capped at " + std::to_string(c.cap));
        const std::string target = dir.file("target");
        std::ofstream(target) << "old";
        VRXDownloadOptions options;
        options.maxBytes = c.cap;
        EXPECT_EQ(VRXDownload(server.Url(c.path), target, options), c.result);
        if (c.result == S_OK) {
            EXPECT_EQ(CVRXFileTool::GetFileSize(target), c.size);
        } else {
            EXPECT_TRUE(KeptWhole(target, "old"));
        }
        EXPECT_TRUE(OnlyTarget());
    }
}

// libcurl, and the TLS, SSH, LDAP and Kerberos libraries it brings, come
// with the first download, not before, and that download is whole.
TEST_F(VRXDownloadTest, LibcurlComesWithTheFirstDownload)
{
    if (!InFreshProcess())
        return;
    EXPECT_FALSE(IsMapped("libcurl"));
    const std::string target = dir.file("target");
    EXPECT_EQ(VRXDownload(server.Url("/redirect"), target), S_OK);
    EXPECT_EQ(ReadWholeFile(target), ServerBody());
    EXPECT_TRUE(IsMapped("libcurl"));
}

// A program folder that lost the HTTP module fails each download as a
// broken connection does, names the missing file in the trace and leaves
// the target as it was.
TEST_F(VRXDownloadTest, WithoutItsModuleADownloadFailsAndKeepsTheTarget)
{
    if (!InProgramCopyWithoutModules())
        return;
    TraceCapture trace(dir, 0xFFFFFFFF);
    const std::string target = dir.file("target");
    std::ofstream(target) << "old";
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(VRXDownload(server.Url("/ok"), target), E_FAIL) << attempt;
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_NE(std::string::npos, trace.Text().find("HttpCurl.so")) << trace.Text();
}

TEST(VRXGunzip, RealGzipAndPlainData)
{
    TempDir dir;
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "line " + std::to_string(i) + "\n";
    std::ofstream(dir.file("list.pls"), std::ios::binary) << text;
    std::string cmd = "gzip -k -9 '" + dir.file("list.pls") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);

    EXPECT_EQ(GunzipFile(dir.file("list.pls.gz"), dir.file("out")), GUNZIP_OK);
    EXPECT_EQ(ReadWholeFile(dir.file("out")), text);
    // Not gzip: passed through unchanged.
    EXPECT_EQ(GunzipFile(dir.file("list.pls"), dir.file("plain")), GUNZIP_OK);
    EXPECT_EQ(ReadWholeFile(dir.file("plain")), text);

    // Truncated gzip: a read failure, and the old target survives.
    std::string gz = ReadWholeFile(dir.file("list.pls.gz"));
    std::ofstream(dir.file("cut.gz"), std::ios::binary) << gz.substr(0, gz.size() / 2);
    std::ofstream(dir.file("keep"), std::ios::binary) << "old";
    EXPECT_EQ(GunzipFile(dir.file("cut.gz"), dir.file("keep")), GUNZIP_READ_FAILED);
    EXPECT_EQ(ReadWholeFile(dir.file("keep")), "old");

    // A disk that cannot keep the result: a failure, and the old target survives.
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        FailingCommit failing(step);
        EXPECT_EQ(GunzipFile(dir.file("list.pls.gz"), dir.file("keep")), GUNZIP_OPEN_FAILED);
        EXPECT_EQ(1, failing.Attempts());
        EXPECT_TRUE(KeptWhole(dir.file("keep"), "old"));
    }

    EXPECT_EQ(GunzipFile(dir.file("missing.gz"), dir.file("x")), GUNZIP_OPEN_FAILED);
    EXPECT_EQ(GunzipFile(dir.file("list.pls.gz"), dir.file("no/dir/x")), GUNZIP_OPEN_FAILED);
}

TEST(VRXGunzip, OutputBeyondTheCapFailsAndKeepsTheTarget)
{
    TempDir dir;
    const ULONGLONG cap = 1 << 20;
    std::ofstream(dir.file("bomb"), std::ios::binary) << std::string(3 << 20, '\0');
    std::string cmd = "gzip -9 '" + dir.file("bomb") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ofstream(dir.file("keep"), std::ios::binary) << "old";
    EXPECT_EQ(GunzipFile(dir.file("bomb.gz"), dir.file("keep"), cap), GUNZIP_READ_FAILED);
    EXPECT_EQ(ReadWholeFile(dir.file("keep")), "old");
    EXPECT_EQ(GunzipFile(dir.file("bomb.gz"), dir.file("whole"), 3 << 20), GUNZIP_OK) << "up to the cap is fine";
    EXPECT_EQ(std::filesystem::file_size(dir.file("whole")), 3u << 20);
}

} // namespace
