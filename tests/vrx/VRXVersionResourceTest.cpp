/*
 * Reads version blocks back through CVRXVersionResource and checks the numbers, strings and
 * language it ends up with. A test fills a VersionBlock, registers it under a path or for the
 * program itself, then loads it, so registration must precede a load that is meant to succeed. One
 * reader object goes through several loads in a row, because a failed load also has to clear what
 * the previous one left. The last test covers the path of the running executable instead.
 */
#include "vrx/VRXSystemInfo.h"
#include "vrx/VRXVersionResource.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

VersionBlock Block(DWORD productMS, DWORD productLS)
{
    VersionBlock block;
    block.fixed.dwProductVersionMS = productMS;
    block.fixed.dwProductVersionLS = productLS;
    block.fixed.dwFileVersionMS = 0x00050006;
    block.fixed.dwFileVersionLS = 0x00070008;
    return block;
}

} // namespace

TEST(VersionResource, PartsAndStringsOfTheFirstTranslation)
{
    TempDir dir;
    std::string path = dir.file("tool.bin");
    std::ofstream(path) << "x";
    VersionBlock block = Block(0x00010002, 0x00030004);
    // The order matters: the first pair decides which strings are read, so FileVersion must come
    // from 0x0c0a and not from 0x0409.
    block.translations = {{0x0c0a, 0x04e4}, {0x0409, 0x04b0}};
    block.strings = {{0x0c0a, 0x04e4, "FileVersion", "5.6.7.8"},
                     {0x0c0a, 0x04e4, "buildtime", "2026-12-15 05:00"},
                     {0x0409, 0x04b0, "FileVersion", "other translation"}};
    RegisterVersionBlock(path, block);

    CVRXVersionResource v;
    ASSERT_TRUE(v.LoadFile(path.c_str()));
    EXPECT_EQ(v.m_nMajor, 1);
    EXPECT_EQ(v.m_nMinor, 2);
    EXPECT_EQ(v.m_nThird, 3);
    EXPECT_EQ(v.m_nFourth, 4);
    EXPECT_EQ(v.m_ullProductVersion, 0x0001000200030004ull);
    EXPECT_EQ(v.m_ullFileVersion, 0x0005000600070008ull);
    EXPECT_EQ(v.m_wLanguage, 0x0c0a);
    EXPECT_EQ(v.m_wCodePage, 0x04e4);
    // Names are matched without regard to case, and a name the block lacks gives an empty string.
    EXPECT_EQ(v.GetString("fileversion"), "5.6.7.8");
    EXPECT_EQ(v.m_strBuildTime, "2026-12-15 05:00");
    EXPECT_EQ(v.GetString("ProductName"), "");
    EXPECT_EQ(v.dwSignature, VS_FFI_SIGNATURE);

    // A file without a block leaves nothing of the earlier one.
    EXPECT_FALSE(v.LoadFile(dir.file("none").c_str()));
    EXPECT_EQ(v.GetString("FileVersion"), "");
    EXPECT_EQ(v.m_ullProductVersion, 0u);
    EXPECT_EQ(v.m_wLanguage, 0);
}

TEST(VersionResource, NoTranslationTableUsesLanguageZeroAndCodePage1252)
{
    TempDir dir;
    std::string path = dir.file("plain.bin");
    VersionBlock block = Block(0x00020000, 0);
    block.strings = {{0, 1252, "ProductVersion", "2.0"}};
    RegisterVersionBlock(path, block);
    CVRXVersionResource v;
    ASSERT_TRUE(v.LoadFile(path.c_str()));
    EXPECT_EQ(v.m_wLanguage, 0);
    EXPECT_EQ(v.m_wCodePage, 1252);
    EXPECT_EQ(v.GetString("ProductVersion"), "2.0");

    // Only the signature differs from the block that just loaded, so the failure can come from
    // nothing else.
    block.fixed.dwSignature = 0;
    RegisterVersionBlock(path, block);
    EXPECT_FALSE(v.LoadFile(path.c_str())) << "a block with a wrong signature";
}

TEST(VersionResource, ModulesByName)
{
    CVRXVersionResource v;
    // Has to run before RegisterProgramVersionBlock below, after which the same call succeeds.
    EXPECT_FALSE(v.LoadThisModule()) << "no block registered for the program yet";
    EXPECT_EQ(v.GetString("FileVersion"), "");

    VersionBlock own = Block(0x00030001, 0);
    own.strings = {{0, 1252, "FileVersion", "3.1"}};
    RegisterProgramVersionBlock(own);
    ASSERT_TRUE(v.LoadThisModule());
    EXPECT_EQ(v.GetString("FileVersion"), "3.1");
    ASSERT_TRUE(v.LoadModule());
    EXPECT_EQ(v.m_nMajor, 3);

    RegisterVersionBlock("/usr/lib/melodara/comctl32.dll", Block(0x00060000, 0));
    // A bare name in another case finds the block registered under the full path.
    ASSERT_TRUE(v.LoadModule("COMCTL32.DLL"));
    EXPECT_EQ(v.m_nMajor, 6);
    EXPECT_FALSE(v.LoadModule("libc.so.6")) << "loaded, but without a block";
    EXPECT_FALSE(v.LoadModule("absent.dll"));
    EXPECT_FALSE(v.LoadModule(""));
}

TEST(SystemInfo, OwnImagePathIsTheRunningFile)
{
    std::string path = GetOwnImagePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path[0], '/');
    // Ties the test to the name of the test executable; renaming that target means changing this
    // string.
    EXPECT_EQ(path.substr(path.find_last_of('/') + 1), "vrx_tests");
}
