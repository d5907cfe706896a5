/*
 * Watches udev for disk events on a worker thread and hands the resulting device-change events to
 * a sink. Start builds the udev context, monitor and stop pipe before launching the thread; Run
 * waits on monitor and pipe together, collects a device's properties into a map and passes them
 * through TranslateUdevEvent. Stop ends the thread and then releases what it used, so it also
 * serves the destructor and a failed Start.
 */
#include "vrx/UdevDeviceMonitor.h"

#include <cerrno>
#include <cstring>
#include <libudev.h>
#include <poll.h>
#include <unistd.h>

DEV_BROADCAST_VOLUME MakeVolumeHeader(const std::string& devnode, WORD flags) {
    DEV_BROADCAST_VOLUME v{};
    v.header.dbch_size = sizeof v;
    v.header.dbch_devicetype = dbt::DEVTYP_VOLUME;
    v.dbcv_flags = flags;
    // The struct starts zeroed and at most 259 characters are copied, so the name stays terminated
    // even when cut.
    std::strncpy(v.dbcv_name, devnode.c_str(), sizeof v.dbcv_name - 1);
    return v;
}

std::vector<DeviceChangeEvent> TranslateUdevEvent(const std::string& action, const std::map<std::string, std::string>& p) {
    auto prop = [&](const char* key) {
        auto it = p.find(key);
        return it == p.end() ? std::string() : it->second;
    };
    std::vector<DeviceChangeEvent> events;
    if (prop("ID_CDROM") != "1" || prop("DEVNAME").empty()) return events;
    const std::string node = prop("DEVNAME");
    if (action == "add" || action == "remove") {
        WPARAM volume = action == "add" ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
        events.push_back({volume, MakeVolumeHeader(node, 0)});
        events.push_back({DBT_DEVNODES_CHANGED, {}});
    } else if (action == "change" && prop("DISK_MEDIA_CHANGE") == "1") {
        // A disc taken out of a drive that stays gives DBT_DEVICEREMOVECOMPLETE flagged
        // DBTF_MEDIA; the drive itself going has flags 0.
        WPARAM media = prop("ID_CDROM_MEDIA") == "1" ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
        events.push_back({media, MakeVolumeHeader(node, dbt::DBTF_MEDIA)});
    }
    return events;
}

UdevDeviceMonitor::~UdevDeviceMonitor() {
    Stop();
}

bool UdevDeviceMonitor::Start(Sink sink) {
    if (m_thread.joinable()) return true;
    m_udev = udev_new();
    if (!m_udev) return false;
    m_monitor = udev_monitor_new_from_netlink(m_udev, "udev");
    if (!m_monitor || udev_monitor_filter_add_match_subsystem_devtype(m_monitor, "block", "disk") < 0 ||
        udev_monitor_enable_receiving(m_monitor) < 0 || pipe(m_stopPipe) != 0) {
        Stop();
        return false;
    }
    m_sink = std::move(sink);
    m_thread = std::thread([this] { Run(m_monitor); });
    return true;
}

void UdevDeviceMonitor::Stop() {
    if (m_thread.joinable()) {
        // The byte wakes poll, which waits without a timeout; joining comes before the closing
        // below because Run still uses the pipe and monitor.
        ssize_t ignored = write(m_stopPipe[1], "x", 1);
        (void)ignored;
        m_thread.join();
    }
    for (int& fd : m_stopPipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    if (m_monitor) udev_monitor_unref(m_monitor);
    if (m_udev) udev_unref(m_udev);
    m_monitor = nullptr;
    m_udev = nullptr;
}

void UdevDeviceMonitor::Run(udev_monitor* monitor) {
    pollfd fds[2] = {{udev_monitor_get_fd(monitor), POLLIN, 0}, {m_stopPipe[0], POLLIN, 0}};
    while (poll(fds, 2, -1) >= 0 || errno == EINTR) {
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        udev_device* dev = udev_monitor_receive_device(monitor);
        if (!dev) continue;
        std::map<std::string, std::string> props;
        udev_list_entry* entry;
        udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(dev)) {
            const char* value = udev_list_entry_get_value(entry);
            props[udev_list_entry_get_name(entry)] = value ? value : "";
        }
        const char* action = udev_device_get_action(dev);
        // The sink runs on the monitor thread, so it must not call Stop, which would join its own
        // thread.
        for (const DeviceChangeEvent& e : TranslateUdevEvent(action ? action : "", props)) m_sink(e);
        udev_device_unref(dev);
    }
}
