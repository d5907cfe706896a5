// Receiver of the device-change window's notifications. Each receives the
// drive's name: its device node (there are no drive letters).
#pragma once

#include "platform/win/WinTypes.h"

#include <string>

class DeviceChangeObserver {
public:
    virtual void OnMediaArrival(const std::string& /*drive*/) {}
    virtual void OnMediaRemoval(const std::string& /*drive*/) {}
    virtual void OnDriveArrival(const std::string& /*drive*/) {}
    virtual void OnDriveRemoval(const std::string& /*drive*/) {}
    virtual void OnNetDriveArrival(const std::string& /*drive*/) {}
    virtual void OnNetDriveRemoval(const std::string& /*drive*/) {}
    virtual void OnDevNodesChanged() {}
    virtual void OnDeviceChange(WPARAM /*event*/, LPARAM /*data*/) {}

protected:
    ~DeviceChangeObserver() = default;
};
