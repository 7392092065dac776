#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DeviceLibrary.h"
#include "NotificationRecorder.h"
#include "SimDeviceWriter.h"
#include "support/TempFolder.h"

// A temporary program folder holding a copy of the simulated device library
// (loaded from there, so devices/ beside it is what it serves), a writer of
// device folders, and a recorder for the notifications.
class SimDeviceTest : public ::testing::Test {
protected:
    SimDeviceTest();
    ~SimDeviceTest() override;

    void subscribe();
    void unsubscribe();
    // Plugs in a device and returns the handle of its attach.
    am_device *plugIn(const std::string &serial, const devicelib::SimDeviceSettings &settings = iPad());
    static devicelib::SimDeviceSettings iPad();

    // Connects, starts a session and the file service, opens a connection:
    // throws on any failing step.
    afc_connection *openFiles(am_device *device, std::uint32_t readTimeoutMs = 0);
    // The "Model" of the device's info, read through a connection of its own.
    std::string modelOf(am_device *device);
    // Key/value pairs of a dictionary, which is closed.
    std::vector<std::pair<std::string, std::string>> pairsOf(afc_dictionary *dictionary);
    // The whole file read in reads of chunk bytes; throws when a read fails.
    std::string readWhole(afc_connection *connection, const char *path, std::uint32_t chunk);

    testsupport::TempFolder programFolder;
    devicelib::SimDeviceWriter writer{programFolder.path()};
    NotificationRecorder recorder;
    std::unique_ptr<DeviceLibrary> library;
    am_device_notification *subscription = nullptr;
};
