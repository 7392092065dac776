#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "SimDeviceSettings.h"

namespace devicelib {

// Writes simulated iPads into <program folder>/devices/<serial>/: files of the
// device's root/ first, then device.ini, which makes the device appear; and
// removes them again, device.ini first, which makes it disappear.
// Each call is complete when it returns. No state: any thread.
class SimDeviceWriter {
public:
    explicit SimDeviceWriter(std::filesystem::path programFolder);

    std::filesystem::path deviceFolder(const std::string &serial) const;
    std::filesystem::path rootFolder(const std::string &serial) const;

    // Writes one file of the device's file system ("/iTunes_Control/iTunes/
    // iTunesDB"), creating its folders. False for a path that leaves root/ or
    // a file that cannot be written.
    bool writeFile(const std::string &serial, std::string_view devicePath, std::string_view bytes) const;
    // The same with the bytes of a local file.
    bool copyFile(const std::string &serial, std::string_view devicePath, const std::filesystem::path &source) const;

    // Writes device.ini under a temporary name and renames it into place, so
    // the device appears with its settings complete.
    bool plugIn(const std::string &serial, const SimDeviceSettings &settings) const;
    // Removes device.ini (the device disappears), then the whole folder.
    bool unplug(const std::string &serial) const;

private:
    // The local path of a device path, or empty when it would leave root/.
    std::filesystem::path localPath(const std::string &serial, std::string_view devicePath) const;

    std::filesystem::path devicesFolder_;
};

} // namespace devicelib
