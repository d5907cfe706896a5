/*
 * Exercises reading and writing of registry entries below a base key that is fixed once for the
 * whole process, checking result codes, out-parameters and trace lines together. Each test that
 * touches the store sets up a RegistryEnv first, but the base key survives from one test to the
 * next. The order therefore matters: the first test needs the state before any Init, and the later
 * ones that call Init begin with the same Co and Prod. Some checks go round the class, through the
 * raw registry calls or the profile functions, to show where a value really landed.
 */
#include "vrx/VRXRegistry.h"

#include "platform/win/Profile.h"
#include "vrx/VRXTrace.h"

#include "support/RegistryEnv.h"
#include "support/TraceCapture.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

// Resumes one character after each hit, so overlapping matches count too: "aa" is found twice in
// "aaa".
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        ++n;
    return n;
}

} // namespace

// Runs first: the base key is process-wide and every later test calls Init.
TEST(VRXRegistry, BeforeInitEveryBaseOperationFails)
{
    RegistryEnv env;
    // The presets are not values a failed read would plausibly leave behind, so finding them
    // unchanged shows that the out-parameters were not written.
    DWORD value = 77;
    std::string text = "kept";
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Trace", "TraceFlag", &value), E_FAIL);
    EXPECT_EQ(CVRXRegistry::GetMachineEntry("", "UserMode", &text), E_FAIL);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(text, "kept");
    EXPECT_EQ(CVRXRegistry::SetUserEntry("Trace", "TraceFlag", value), E_FAIL);
    EXPECT_EQ(CVRXRegistry::SetMachineEntry("init", "init", value), E_FAIL);
    // stat has to fail here: the refused writes may not even create the store files.
    struct stat st;
    EXPECT_NE(::stat(env.UserFile().c_str(), &st), 0) << "nothing touched";
    EXPECT_NE(::stat(env.MachineFile().c_str(), &st), 0);

    // Root-independent operations work before Init.
    EXPECT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, "Control Panel\\Desktop", "FontSmoothingType", 2), S_OK);
    // Written with capitals and read in lower case: key names match without regard to case.
    EXPECT_EQ(CVRXRegistry::GetEntry(HKEY_CURRENT_USER, "control panel\\desktop", "FontSmoothingType", &value), S_OK);
    EXPECT_EQ(value, 2u);
}

TEST(VRXRegistry, FirstInitFixesTheBaseKey)
{
    RegistryEnv env;
    ASSERT_EQ(CVRXRegistry::Init("Co", "Prod"), S_OK);
    // A second Init with other names still reports S_OK but moves nothing. The value set below
    // turns up under SOFTWARE\Co\Prod, and SOFTWARE\Other does not exist.
    ASSERT_EQ(CVRXRegistry::Init("Other", "Name"), S_OK);
    DWORD flag = 3;
    ASSERT_EQ(CVRXRegistry::SetUserEntry("Trace", "TraceFlag", flag), S_OK);

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Co\\Prod\\Trace", 0, KEY_READ, &key), ERROR_SUCCESS);
    // size goes in as the capacity of the buffer in bytes, so it has to be set before the query.
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueEx(key, "TraceFlag", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 3u);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Other", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

    // The per-user base key is the application profile's root.
    ASSERT_TRUE(SetProfileRoot("Co", "Prod"));
    // Checked in both directions: a value set through CVRXRegistry is read by the profile
    // function, then a string written by the profile function is read through CVRXRegistry.
    EXPECT_EQ(GetProfileInt("Trace", "TraceFlag", 0), 3u);
    ASSERT_TRUE(WriteProfileString("Trace", "TraceFileName", "/tmp/t.txt"));
    std::string text;
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Trace", "TraceFileName", &text), S_OK);
    EXPECT_EQ(text, "/tmp/t.txt");
}

TEST(VRXRegistry, ReadFailuresAndTheirTraceLines)
{
    RegistryEnv env;
    // With this mask the registry lines are let through; the end of the test switches to mask 1
    // and expects silence for the same failure.
    TraceCapture trace(env.Dir(), 0x80000000);
    ASSERT_EQ(CVRXRegistry::Init("Co", "Prod"), S_OK);
    ASSERT_EQ(CVRXRegistry::SetUserEntry("Settings", "Count", static_cast<DWORD>(5)), S_OK);
    ASSERT_EQ(CVRXRegistry::SetUserEntry("Settings", "Name", "text"), S_OK);
    // A null name addresses the default value of the key, which is read back further down with an
    // empty name.
    ASSERT_EQ(CVRXRegistry::SetUserEntry("Settings", nullptr, "the default"), S_OK);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Co\\Prod\\Settings", 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    const char expandable[] = "%HOME%/music";
    // Stored through the raw call to get the expandable type. sizeof counts the terminating null,
    // which belongs to the data of a registry string.
    ASSERT_EQ(RegSetValueEx(key, "Folder", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expandable),
                            sizeof(expandable)),
              ERROR_SUCCESS);
    RegCloseKey(key);

    DWORD value = 9;
    std::string text = "preset";
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "Name", &value), E_FAIL) << "a string read as DWORD";
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "Count", &text), E_FAIL) << "a DWORD read as string";
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "Missing", &value), E_FAIL);
    EXPECT_EQ(value, 9u);
    EXPECT_EQ(trace.Text(), "") << "a missing value or another type writes no line";

    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "Count", &value), S_OK);
    EXPECT_EQ(value, 5u);
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "Folder", &text), S_OK);
    EXPECT_EQ(text, "%HOME%/music") << "returned as stored";
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "", &text), S_OK);
    EXPECT_EQ(text, "the default");

    // Null arguments are told apart from failed lookups: E_INVALIDARG instead of E_FAIL. GetEntry
    // refuses a null value name, although SetUserEntry above took one for the default value.
    EXPECT_EQ(CVRXRegistry::GetEntry(HKEY_CURRENT_USER, nullptr, "x", &value), E_INVALIDARG);
    EXPECT_EQ(CVRXRegistry::GetEntry(HKEY_CURRENT_USER, "Software", nullptr, &value), E_INVALIDARG);
    EXPECT_EQ(CVRXRegistry::GetEntry(HKEY_CURRENT_USER, "Software", "x", static_cast<DWORD*>(nullptr)),
              E_INVALIDARG);
    EXPECT_EQ(CVRXRegistry::SetEntry(HKEY_CURRENT_USER, "Software", "x", static_cast<const char*>(nullptr)),
              E_INVALIDARG);

    EXPECT_EQ(CVRXRegistry::GetUserEntry("Nope", "x", &value), E_FAIL);
    // A key that cannot be opened is traced, unlike a missing value inside an existing key. The 2
    // at the end of the line is ERROR_FILE_NOT_FOUND, and the path is written out from the root
    // key down.
    std::string lines = trace.Text();
    EXPECT_EQ(CountOf(lines, "RegOpenKeyEx"), 1u) << lines;
    EXPECT_NE(lines.find("###CVRXRegistry::GetEntry(HKEY_CURRENT_USER, SOFTWARE\\Co\\Prod\\Nope, x) "
                         "RegOpenKeyEx => 2\r\n"),
              std::string::npos)
        << lines;

    trace.Clear();
    theTrace.SetMask(1);
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Nope", "x", &value), E_FAIL);
    EXPECT_EQ(trace.Text(), "") << "registry category off";
}

TEST(VRXRegistry, DamagedStoreFileIsTraced)
{
    RegistryEnv env;
    TraceCapture trace(env.Dir(), 0x80000000);
    ASSERT_EQ(CVRXRegistry::Init("Co", "Prod"), S_OK);
    ASSERT_EQ(CVRXRegistry::SetUserEntry("Settings", "Count", static_cast<DWORD>(5)), S_OK);
    // zz is no hexadecimal number, so the file stops being readable at its last line, after the
    // valid Count entry.
    std::ofstream(env.UserFile(), std::ios::app) << "\"Broken\"=dword:zz\n";
    // The write is refused, yet the read that follows still finds 5: entries ahead of the broken
    // line stay readable, and the 6 did not reach the store.
    EXPECT_EQ(CVRXRegistry::SetUserEntry("Settings", "Count", static_cast<DWORD>(6)), E_FAIL);
    DWORD value = 0;
    EXPECT_EQ(CVRXRegistry::GetUserEntry("Settings", "Count", &value), S_OK);
    EXPECT_EQ(value, 5u);
    EXPECT_NE(trace.Text().find("is damaged at line"), std::string::npos) << trace.Text();
}

TEST(VRXRegistry, MachineAccessProbe)
{
    RegistryEnv env;
    ASSERT_EQ(CVRXRegistry::Init("Co", "Prod"), S_OK);
    BOOL machineAccess = FALSE, perUserData = FALSE;
    ASSERT_EQ(CVRXRegistry::TestMachineAccess(machineAccess, perUserData), S_OK);
    EXPECT_TRUE(machineAccess);
    EXPECT_FALSE(perUserData) << "kept as it was";
    // The probe works by writing: it leaves the machine entry init with the value 1 behind.
    DWORD init = 0;
    EXPECT_EQ(CVRXRegistry::GetMachineEntry("init", "init", &init), S_OK);
    EXPECT_EQ(init, 1u);

    // Takes away write permission on the machine store. Mode bits do not hold back root, which is
    // why the probe below runs unprivileged; the parent directory is opened to 0755 so that this
    // process can still reach the store.
    ASSERT_EQ(::chmod(env.MachineDir().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(env.Dir().path().c_str(), 0755), 0);
    int status = RunUnprivileged([] {
        // Both flags start at the opposite of what is expected, so the call has to set each of
        // them. Status 1 means the call itself failed, 2 that a flag came back wrong.
        BOOL access = TRUE, perUser = FALSE;
        if (CVRXRegistry::TestMachineAccess(access, perUser) != S_OK)
            return 1;
        return (!access && perUser) ? 0 : 2;
    });
    // EXPECT rather than ASSERT, so that the directory gets its write permission back below even
    // when this check fails.
    EXPECT_EQ(status, 0);
    ::chmod(env.MachineDir().c_str(), 0755);
}

TEST(VRXRegistry, RootKeyNames)
{
    EXPECT_EQ(CVRXRegistry::GetRootKeyName(HKEY_LOCAL_MACHINE), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(CVRXRegistry::GetRootKeyName(HKEY_CURRENT_USER), "HKEY_CURRENT_USER");
    EXPECT_EQ(CVRXRegistry::GetRootKeyName(HKEY_CLASSES_ROOT), "HKEY_CLASSES_ROOT");
    // Stands for any handle that is not a predefined root. The text of %p depends on the C
    // library, so the expected name is formatted here instead of being spelled out.
    HKEY other = reinterpret_cast<HKEY>(static_cast<std::intptr_t>(0x1234));
    char expected[48];
    std::snprintf(expected, sizeof(expected), "HKEY: %p", static_cast<void*>(other));
    EXPECT_EQ(CVRXRegistry::GetRootKeyName(other), expected);
}
