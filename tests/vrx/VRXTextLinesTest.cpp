// The text files a user names (playlists, station lists) are read only
// when they are regular files: a FIFO is refused at once, never waited on.
#include "vrx/VRXTextLines.h"
#include "support/Fifo.h"

#include <gtest/gtest.h>

TEST(VRXTextLines, AFifoIsRefusedAtOnce)
{
    Fifo fifo("emisoras.pls");
    std::vector<std::string> lines{"left over"};
    EXPECT_EQ(fifo.Within([&] { return ReadTextLines(fifo.Path(), lines); }), false);
    EXPECT_TRUE(lines.empty());
}
