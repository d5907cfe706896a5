/*
 * Checks the radio form's settings against the profile store that RadioTestEnv provides. Read
 * fills the members from the store or from defaults, and the destructor writes them back, so the
 * inner blocks end a settings object before the store is examined. Path naming stands apart:
 * GetPathPattern takes it from the store, and the destructor leaves it out.
 */
#include "app/radio/RadioSettings.h"
#include "app/radio/RadioTestEnv.h"

TEST(RadioSettings, AnEmptyStoreGivesTheDefaults)
{
    RadioTestEnv env;
    CIRadioForm::CSettings settings;
    EXPECT_EQ(settings.Read(), 1);
    EXPECT_EQ(settings.m_startWithLastSettings, 1);
    EXPECT_EQ(settings.m_overwriteFiles, 0);
    EXPECT_EQ(settings.m_completeFileRecording, 0);
    EXPECT_EQ(settings.m_bufferSize, 2048);
    EXPECT_EQ(settings.m_offsetPreviousTrack, 5000);
    EXPECT_EQ(settings.m_offsetNextTrack, 5000);
    EXPECT_EQ(settings.m_selectedUrl, "");
    EXPECT_EQ(settings.m_pathNaming, 1);
    EXPECT_EQ(settings.m_dsBuffSizeInSamples, 48);
    EXPECT_EQ(settings.m_repositoryBuffSizeInBytes, 2048);
    EXPECT_EQ(settings.m_addBufferSize, 2048);
}

// The member is changed to 3 so that a write of it would show. The fallback -99 is no value any
// setting has here, so getting it back means the key does not exist.
TEST(RadioSettings, DestroyingWritesTheReadValuesButNeverThePathNaming)
{
    RadioTestEnv env;
    WriteProfileInt("Settings", "BufferSize", 777);
    WriteProfileString("Settings", "SelectedURL", "http://a/b");
    {
        CIRadioForm::CSettings settings;
        settings.Read();
        settings.m_pathNaming = 3;
    }
    const std::pair<const char*, int> written[] = {
        {"OverwriteFiles", 0},     {"CompleteFileRecording", 0}, {"BufferSize", 777},
        {"OffsetPreviousTrack", 5000}, {"OffsetNextTrack", 5000},   {"DSBuffSizeInSamples", 48},
        {"RepositoryBuffSizeInBytes", 2048}, {"AddBufferSize", 2048},
    };
    for (const auto& [name, value] : written)
        EXPECT_EQ(static_cast<int>(GetProfileInt("Settings", name, -99)), value) << name;
    EXPECT_EQ(GetProfileString("Settings", "SelectedURL", "none"), "http://a/b");
    EXPECT_EQ(static_cast<int>(GetProfileInt("Settings", "PathNaming", -99)), -99);
}

// SelectUrl stores the address at once, not just at exit. It must also update the member, or the
// destructor would write the old start address over it.
TEST(RadioSettings, TheStationClickedIsTheOneWrittenAtExit)
{
    RadioTestEnv env;
    WriteProfileString("Settings", "SelectedURL", "http://start/up");
    {
        CIRadioForm::CSettings settings;
        settings.Read();
        settings.SelectUrl("http://clicked/later");
        EXPECT_EQ(GetProfileString("Settings", "SelectedURL", "none"), "http://clicked/later");
    }
    EXPECT_EQ(GetProfileString("Settings", "SelectedURL", "none"), "http://clicked/later");
    CIRadioForm::CSettings next;
    next.Read();
    EXPECT_EQ(next.m_selectedUrl, "http://clicked/later");
}

// The same object is asked again after each change, so the pattern has to come from the store on
// every call. An unknown value such as 7 gets the pattern of 1, yet the member keeps 7.
TEST(RadioSettings, PathNamingChoosesThePattern)
{
    RadioTestEnv env;
    CIRadioForm::CSettings settings;
    EXPECT_EQ(settings.GetPathPattern(), "%1\\%2");
    const std::pair<int, const char*> table[] = {
        {0, "%1 - %2"}, {1, "%1\\%2"}, {2, "%S\\%1 - %2"}, {3, "%S\\%1\\%2"}, {7, "%1\\%2"}};
    for (const auto& [value, pattern] : table) {
        WriteProfileInt("Settings", "PathNaming", value);
        EXPECT_EQ(settings.GetPathPattern(), pattern) << value;
        EXPECT_EQ(settings.m_pathNaming, value);
    }
}
