/*
 * Checks an extension filter given as one string of dotted extensions. Matching ignores case and
 * needs the whole last extension of the file name; an empty filter accepts everything.
 */
#include "vrx/controls/VrxExtensionFilter.h"

#include <gtest/gtest.h>

TEST(ExtensionFilter, MatchesWholeExtensionsOnly)
{
    // The two questions differ only for names without an extension, which a drop accepts and a
    // listing leaves out. In "/m.mp3/readme" the dot belongs to the folder, so the file counts as
    // having none.
    CVrxExtensionFilter filter(".WAV.mp3");
    struct Case {
        const char* path;
        bool drop, listing;
    } cases[] = {
        {"/m/A.MP3", true, true},
        {"/m/b.wav", true, true},
        {"/m/readme", true, false},
        {"/m/x.mp", false, false},
        {"/m/x.mp33", false, false},
        {"/m/x.wav.txt", false, false},
        {"/m.mp3/readme", true, false},
        {"/m/x.", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.AcceptsDrop(c.path), c.drop) << c.path;
        EXPECT_EQ(filter.AcceptsListing(c.path), c.listing) << c.path;
    }
}

TEST(ExtensionFilter, EmptyFilterTakesEveryPath)
{
    for (const char* text : {"", "."}) {
        CVrxExtensionFilter filter(text);
        EXPECT_TRUE(filter.IsEmpty());
        EXPECT_TRUE(filter.AcceptsListing("/m/readme"));
        EXPECT_TRUE(filter.AcceptsDrop("/m/x.mp"));
    }
    CVrxExtensionFilter plus(".mpc.mp+");
    EXPECT_TRUE(plus.Holds("/m/t.MP+"));
    EXPECT_EQ(CVrxExtensionFilter::ExtensionOf("/a.b/c.Tar.GZ"), ".gz");
}
