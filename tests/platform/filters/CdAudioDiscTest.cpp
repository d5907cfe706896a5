// The audio CD reader on the disc fixtures' images.
#include "platform/filters/CdAudioDisc.h"

#include "platform/win/WinErrors.h"
#include "support/MediaFixtures.h"

#include <gtest/gtest.h>

namespace {

// The data of "short.cue" ends inside its second track, after the first
// was read: the failed open leaves the disc closed, with no tracks.
TEST(CdAudioDisc, AnOpenThatFailsHalfwayLeavesNothingOpen)
{
    const std::string shortImage = DiscFile("short.cue");
    ASSERT_FALSE(shortImage.empty()) << "the disc fixtures could not be made";
    CCdAudioDisc disc;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_HANDLE_EOF), disc.Open(shortImage));
    EXPECT_TRUE(disc.Tracks().empty());
    BYTE sector[CCdAudioDisc::kSectorBytes];
    EXPECT_EQ(E_UNEXPECTED, disc.Read(0, 1, sector));

    ASSERT_EQ(S_OK, disc.Open(DiscFile("disc.cue")));
    EXPECT_EQ(3u, disc.Tracks().size());
    EXPECT_EQ(S_OK, disc.Read(0, 1, sector));
}

} // namespace
