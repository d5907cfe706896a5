#include "platform/discdevice/Dravix.h"

#include "platform/discdevice/DiscFixtures.h"
#include "platform/discdevice/DravixTestDrive.h"
#include "support/FailingCommit.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace discfixtures;

namespace {

// A grab whose disk fills up midway fails and leaves no part of its image
// (neither the image nor a cue sheet), for an audio disc and a data disc.
// The same grab without the limit is whole: the failure was the disk's.
TEST(ImageGrab, AGrabThatFailsMidwayLeavesNoPartOfItsImage) {
    TempDir dir;
    ASSERT_EQ(discfixtures::Run("sox -n -r 44100 -c 2 -b 16 -e signed -L -t raw " + Quote(dir.file("audio.bin")) +
                  " synth 2 sine 440").status, 0);
    WriteFile(dir.file("audio.cue"), "FILE \"audio.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
    WriteFile(dir.file("data.iso"), std::string(1 << 20, 'd'));
    const struct {
        const char* name;
        std::string disc;
    } cases[] = {{"audio disc", dir.file("audio.cue")}, {"data disc", dir.file("data.iso")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseImageDrives("reader:" + c.disc);
        const std::string out = dir.file(std::string(c.name) + " copy");
        std::filesystem::create_directory(out);
        TestDrive reader(0);
        ASSERT_EQ(reader.en, EN_SUCCESS) << reader.et;
        {
            FileSizeLimit disk(64 * 1024);
            EXPECT_NE(Dravix_CdvdBurnerGrabber_GrabImage(reader.h, reader.et, 1024, &reader.se, &reader.fail,
                                                         (out + "/copy").c_str(), 3, 0, 0, 1, 0), EN_SUCCESS);
        }
        for (const auto& entry : std::filesystem::directory_iterator(out))
            ADD_FAILURE() << entry.path().filename() << " was left behind";
        EXPECT_EQ(Dravix_CdvdBurnerGrabber_GrabImage(reader.h, reader.et, 1024, &reader.se, &reader.fail,
                                                     (out + "/copy").c_str(), 3, 0, 0, 1, 0), EN_SUCCESS) << reader.et;
        EXPECT_FALSE(std::filesystem::is_empty(out));
    }
}

// A data disc's grab writes its image as a grab from a real drive does
// (GrabbedImage): over an image that stands at its name, a disk that fills
// up or cannot keep the new one leaves the old one as it was.
TEST(ImageGrab, AFailedDataGrabKeepsTheImageThatWasThere) {
    TempDir dir;
    WriteFile(dir.file("data.iso"), std::string(1 << 20, 'd'));
    UseImageDrives("reader:" + dir.file("data.iso"));
    TestDrive reader(0);
    ASSERT_EQ(reader.en, EN_SUCCESS) << reader.et;
    auto grab = [&] {
        return Dravix_CdvdBurnerGrabber_GrabImage(reader.h, reader.et, 1024, &reader.se, &reader.fail,
                                                  dir.file("copy").c_str(), 3, 0, 0, 1, 0);
    };
    const std::string image = dir.file("copy.iso");
    WriteFile(image, "the image before");
    {
        FileSizeLimit disk(64 * 1024);
        EXPECT_NE(grab(), EN_SUCCESS);
    }
    EXPECT_TRUE(KeptWhole(image, "the image before"));
    for (FailingCommit::Step step : FailingCommit::kSteps) {
        SCOPED_TRACE(FailingCommit::Name(step));
        FailingCommit disk(step);
        EXPECT_NE(grab(), EN_SUCCESS);
        EXPECT_GT(disk.Attempts(), 0);
        EXPECT_TRUE(KeptWhole(image, "the image before"));
    }
    ASSERT_EQ(grab(), EN_SUCCESS) << reader.et;
    EXPECT_EQ(ReadWholeFile(image), ReadWholeFile(dir.file("data.iso")));
}

}  // namespace
