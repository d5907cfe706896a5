// Waiting for a registry store's file to change: the store of this process
// tells waiters at once when it saved the file; a save by another process
// is seen through inotify on the file's folder. Closing key handles wakes
// every waiter, so that a wait on a closed handle ends.
#pragma once

#include <string>

class RegistryChangeWaiter {
public:
    // Starts watching at once: a change after construction ends the next Wait.
    explicit RegistryChangeWaiter(const std::string& filePath);
    ~RegistryChangeWaiter();
    RegistryChangeWaiter(const RegistryChangeWaiter&) = delete;
    RegistryChangeWaiter& operator=(const RegistryChangeWaiter&) = delete;

    // Blocks until the file may have changed or the waiters were woken.
    void Wait();

    // This process saved the file.
    static void FileSaved(const std::string& filePath);
    // A key handle was closed.
    static void WakeAll();

private:
    bool FileEventPending();

    std::string m_path;
    std::string m_name; // the file's name in its folder
    int m_inotify = -1;
    int m_wake = -1; // eventfd written by FileSaved and WakeAll
};
