/*
 * Checks a Win32-style registry kept in files, and the profile functions that store their values
 * in it. Each test first builds a RegistryEnv, which also names the files and folders behind the
 * trees, then works through HKEY handles that the three small helpers create and fill. Some
 * results are also checked from outside the handle that made them: in the stored file, through a
 * second store object, or by raw registry calls under the profile functions. The notification test
 * runs the blocking wait on a thread of its own, while the test thread makes the changes that
 * should end it.
 */
#include "platform/win/Profile.h"
#include "platform/win/Registry.h"
#include "platform/win/RegistryStore.h"

#include "support/RegistryEnv.h"
#include "support/Unprivileged.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <sys/stat.h>

namespace {

// Hands the code back unchecked, because some callers expect the write to be refused.
LONG SetDword(HKEY key, const char* name, DWORD value)
{
    return RegSetValueEx(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
}

// The stored size counts the terminating zero, so "hello" takes 6 bytes, the size the query test
// expects.
LONG SetString(HKEY key, const char* name, const char* text)
{
    return RegSetValueEx(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                         static_cast<DWORD>(std::strlen(text) + 1));
}

// A failed create is recorded but does not stop the test. The caller owns the returned handle and
// has to close it.
HKEY Create(HKEY root, const char* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                             disposition),
              ERROR_SUCCESS);
    return key;
}

} // namespace

TEST(Registry, QueryFollowsWin32SizeRules)
{
    RegistryEnv env;
    DWORD disposition = 0;
    HKEY key = Create(HKEY_CURRENT_USER, "Software\\Co\\Prod", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
    ASSERT_EQ(SetString(key, "Name", "hello"), ERROR_SUCCESS);

    DWORD type = 0, size = 0;
    // With no data buffer the call reports only type and size. The name is spelled in another case
    // on purpose: lookups ignore case.
    EXPECT_EQ(RegQueryValueEx(key, "NAME", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 6u);
    char small[3];
    size = sizeof(small);
    // The size goes in as the room available and comes back as the room needed: 3 in, 6 out. That
    // is why it is set again before the next read.
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 6u);
    char buf[16] = {};
    size = sizeof(buf);
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "hello");
    // A buffer without a size is refused, since the call could not know how much fits.
    EXPECT_EQ(RegQueryValueEx(key, "Name", nullptr, nullptr, reinterpret_cast<BYTE*>(buf), nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueEx(key, "Missing", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValue(key, "Name"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, "Name"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    // The same path in other case has to find the key made above, which the disposition shows.
    HKEY again = Create(HKEY_CURRENT_USER, "SOFTWARE\\co\\PROD", &disposition);
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    RegCloseKey(again);
    // No key is created after the close, so the old handle value cannot have been given out again,
    // and both calls must reject it.
    EXPECT_EQ(RegCloseKey(again), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetDword(again, "x", 1), ERROR_INVALID_HANDLE);
}

TEST(Registry, OpenEnumerateAndDeleteKeys)
{
    RegistryEnv env;
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Nothing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    HKEY parent = Create(HKEY_CURRENT_USER, "Software\\P");
    // Created out of alphabetical order, so the sorted list expected below cannot simply be the
    // order of creation.
    for (const char* name : {"beta", "Alpha", "gamma"})
        RegCloseKey(Create(parent, name));
    ASSERT_EQ(SetDword(parent, "First", 1), ERROR_SUCCESS);
    ASSERT_EQ(SetDword(parent, "Second", 2), ERROR_SUCCESS);

    std::vector<std::string> names;
    char name[16];
    DWORD n = sizeof(name);
    // The call overwrites n with the name's length, without the zero. If n were not set back, it
    // would be 4 after "beta", "gamma" would not fit, and the loop would end with two names.
    for (DWORD i = 0; RegEnumKeyEx(parent, i, name, &n, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS; ++i) {
        names.emplace_back(name, n);
        n = sizeof(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "beta", "gamma"}));
    n = 5; // "Alpha" needs six with its zero
    EXPECT_EQ(RegEnumKeyEx(parent, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    n = sizeof(name);
    // Three sub-keys take the indexes 0 to 2, so 3 is the first one past the end.
    EXPECT_EQ(RegEnumKeyEx(parent, 3, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD type = 0, value = 0, size = sizeof(value);
    n = sizeof(name);
    // Name and data each have their own in-and-out size. The name's comes back as 6, its zero not
    // counted.
    ASSERT_EQ(RegEnumValue(parent, 1, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_STREQ(name, "Second");
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, 2u);
    n = sizeof(name);
    EXPECT_EQ(RegEnumValue(parent, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    HKEY child = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "software\\p\\ALPHA", 0, KEY_READ, &child), ERROR_SUCCESS);
    EXPECT_EQ(SetDword(child, "x", 1), ERROR_ACCESS_DENIED) << "opened for reading";
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "Software\\P"), ERROR_ACCESS_DENIED) << "has sub-keys";
    EXPECT_EQ(RegDeleteKey(parent, "Alpha"), ERROR_SUCCESS);
    DWORD size2 = 0;
    // The handle opened before the delete is still a handle, but its key is gone. That gives an
    // error distinct from both a closed handle and a missing value, and the handle still has to be
    // closed.
    EXPECT_EQ(RegQueryValueEx(child, "x", nullptr, nullptr, nullptr, &size2), ERROR_KEY_DELETED);
    RegCloseKey(child);
    RegCloseKey(parent);
}

TEST(Registry, ClassesRootIsMachineSoftwareClasses)
{
    RegistryEnv env;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\AudioCD\\shell\\play\\command");
    ASSERT_EQ(SetString(key, "", "player %1"), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyEx(HKEY_CLASSES_ROOT, "audiocd\\Shell\\play\\command", 0, KEY_READ, &key), ERROR_SUCCESS);
    char buf[32];
    DWORD size = sizeof(buf);
    // A null name reads back the value that SetString stored above through the machine tree.
    EXPECT_EQ(RegQueryValueEx(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buf), &size), ERROR_SUCCESS);
    EXPECT_STREQ(buf, "player %1");
    RegCloseKey(key);
    // The section carries the full machine path in the spelling used at creation, not that of the
    // later open.
    EXPECT_NE(ReadWholeFile(env.MachineFile())
                  .find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Classes\\AudioCD\\shell\\play\\command]"),
              std::string::npos);
    // The classes root shows the machine tree, so nothing may turn up in the user's.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Classes\\AudioCD", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST(Registry, MachineTreeNotWritableFailsCleanly)
{
    RegistryEnv env;
    HKEY key = Create(HKEY_LOCAL_MACHINE, "SOFTWARE\\Co\\Prod");
    ASSERT_EQ(SetDword(key, "UserMode", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string before = ReadWholeFile(env.MachineFile());
    // Without write permission on the folder, another user cannot put a new file into it. The
    // folder above is opened to 0755 so that this user can still reach the machine file for
    // reading.
    ASSERT_EQ(::chmod(env.MachineDir().c_str(), 0555), 0);
    ASSERT_EQ(::chmod(env.Dir().path().c_str(), 0755), 0);

    // Each step that goes wrong returns its own number, so the status tells which one it was.
    int status = RunUnprivileged([] {
        HKEY k = nullptr;
        // Asking for full access succeeds even here. The refusal comes only with the write or the
        // create.
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Co\\Prod", 0, KEY_ALL_ACCESS, &k) != ERROR_SUCCESS)
            return 1;
        DWORD value = 0, size = sizeof(value);
        if (RegQueryValueEx(k, "UserMode", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS || value != 1)
            return 2;
        if (SetDword(k, "init", 1) != ERROR_ACCESS_DENIED)
            return 3;
        HKEY created = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Co\\Prod\\init", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                           &created, nullptr) != ERROR_ACCESS_DENIED)
            return 4;
        return 0;
    });
    EXPECT_EQ(status, 0);
    // Refused writes must leave the stored file exactly as it was.
    EXPECT_EQ(ReadWholeFile(env.MachineFile()), before);
    ::chmod(env.MachineDir().c_str(), 0755);
}

TEST(Profile, ValuesLiveUnderTheProfileRoot)
{
    RegistryEnv env;
    EXPECT_FALSE(SetProfileRoot("", "Prod"));
    ASSERT_TRUE(SetProfileRoot("Co", "Prod"));
    EXPECT_EQ(GetProfileRoot(), "Software\\Co\\Prod");

    EXPECT_EQ(GetProfileInt("Settings", "Splash", 1), 1u);
    EXPECT_EQ(GetProfileString("Settings", "Name", "dflt"), "dflt");
    ASSERT_TRUE(WriteProfileInt("Settings", "Splash", -2));
    ASSERT_TRUE(WriteProfileInt("", "LastProjectType", 12));
    ASSERT_TRUE(WriteProfileString("MRU", "DLG_0001", "C:\\música"));
    // Holds a 0 and a 255, so a read that stopped at a zero byte or mangled high bytes would show.
    const BYTE blob[] = {0, 1, 2, 255};
    ASSERT_TRUE(WriteProfileBinary("Settings", "Placement", blob, sizeof(blob)));

    // The number comes back unsigned, as 4294967294, and the cast makes it -2 again.
    EXPECT_EQ(static_cast<int>(GetProfileInt("settings", "SPLASH", 1)), -2);
    EXPECT_EQ(GetProfileInt(nullptr, "LastProjectType", 20), 12u);
    EXPECT_EQ(GetProfileString("MRU", "DLG_0001"), "C:\\música");
    EXPECT_EQ(GetProfileInt("MRU", "DLG_0001", 7), 7u) << "a string is no number";
    EXPECT_EQ(GetProfileString("Settings", "Splash", "d"), "d") << "a number is no string";
    BYTE* data = nullptr;
    UINT bytes = 0;
    // The bytes come in an array the caller owns and frees with delete[].
    ASSERT_TRUE(GetProfileBinary("Settings", "Placement", &data, &bytes));
    EXPECT_EQ(std::vector<BYTE>(data, data + bytes), std::vector<BYTE>(blob, blob + sizeof(blob)));
    delete[] data;
    EXPECT_FALSE(GetProfileBinary("Settings", "Missing", &data, &bytes));
    // A miss has to clear the pointer, which until then still held the array freed above.
    EXPECT_EQ(data, nullptr);

    HKEY key = nullptr;
    // Looks beneath the profile functions: the root lies in the user tree, and an int is stored as
    // a REG_DWORD.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Co\\Prod\\Settings", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    EXPECT_EQ(RegQueryValueEx(key, "Splash", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    RegCloseKey(key);

    // A null text removes the one entry, and a null entry name removes the whole section with its
    // key.
    ASSERT_TRUE(WriteProfileString("MRU", "DLG_0001", nullptr));
    EXPECT_EQ(GetProfileString("MRU", "DLG_0001", "gone"), "gone");
    ASSERT_TRUE(WriteProfileString("MRU", nullptr, nullptr));
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, "Software\\Co\\Prod\\MRU", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

namespace {

// Runs RegNotifyChangeKeyValue on a thread of its own.
class Watch {
public:
    Watch(HKEY key, BOOL subtree, DWORD filter)
        : m_thread([=, this] {
              m_result = RegNotifyChangeKeyValue(key, subtree, filter, nullptr, FALSE);
              // Set after the result, so whoever sees m_done true also reads the final result.
              m_done = true;
          })
    {
        ::usleep(150 * 1000); // time for the waiter's first look at the key
    }
    // Blocks until the wait has ended, so a test must change or close the watched key before the
    // watch goes out of scope.
    ~Watch() { m_thread.join(); }
    bool Done() const { return m_done; }
    // Repeats a change every 100 ms until the wait ends (a change made
    // before the waiter's first look would go unseen), for five seconds at
    // most.
    LONG ResultOf(const std::function<void(int)>& change)
    {
        for (int i = 0; i < 50 && !m_done; ++i) {
            change(i);
            ::usleep(100 * 1000);
        }
        // The -1 marks a wait that never ended, and matches neither of the codes the tests expect.
        return m_done ? m_result.load() : -1;
    }

private:
    std::atomic<bool> m_done{false};
    std::atomic<LONG> m_result{-1};
    // Declared last so that both atomics are initialised before the thread that writes them
    // starts.
    std::thread m_thread;
};

} // namespace

TEST(Registry, NotifyWakesOnChangesOfTheWatchedKey)
{
    RegistryEnv env;
    HKEY settings = Create(HKEY_CURRENT_USER, "Software\\Co\\Prod\\Settings");
    HKEY other = Create(HKEY_CURRENT_USER, "Software\\Co\\Prod\\Other");
    {
        Watch watch(settings, FALSE, REG_NOTIFY_CHANGE_LAST_SET);
        ASSERT_EQ(SetDword(other, "x", 1), ERROR_SUCCESS);
        RegCloseKey(Create(settings, "Child"));
        ::usleep(200 * 1000);
        EXPECT_FALSE(watch.Done()) << "another key and a new sub-key are no value change";
        // A change by another process's store object counts as well.
        RegistryStore outside(env.UserFile(), "HKEY_CURRENT_USER", RegistryStore::Access::Private);
        // The round number is the data, so every repeat stores a value different from the one
        // before.
        auto change = [&](int i) {
            outside.SetValue("Software\\Co\\Prod\\Settings", {"Min2Tray", REG_DWORD, DwordToBytes(i)});
        };
        EXPECT_EQ(watch.ResultOf(change), ERROR_SUCCESS);
    }
    {
        HKEY prod = Create(HKEY_CURRENT_USER, "Software\\Co\\Prod");
        Watch watch(prod, TRUE, REG_NOTIFY_CHANGE_LAST_SET);
        // The first block wrote at most 49, so values from 100 up are a real change from the first
        // round on.
        EXPECT_EQ(watch.ResultOf([&](int i) { SetDword(settings, "Min2Tray", 100 + i); }), ERROR_SUCCESS)
            << "a value deeper in the watched subtree";
        RegCloseKey(prod);
    }
    {
        Watch watch(settings, FALSE, REG_NOTIFY_CHANGE_LAST_SET);
        RegCloseKey(settings);
        // The change does nothing here. ResultOf only polls for the end that the close should
        // bring.
        EXPECT_EQ(watch.ResultOf([](int) {}), ERROR_INVALID_HANDLE) << "closing the key ends the wait";
    }
    // Any non-null pointer will do as the event, because the call has to refuse this form before
    // it waits.
    EXPECT_EQ(RegNotifyChangeKeyValue(other, FALSE, REG_NOTIFY_CHANGE_LAST_SET, &env, TRUE), ERROR_INVALID_PARAMETER);
    RegCloseKey(other);
}
