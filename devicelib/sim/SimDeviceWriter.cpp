/*
 * Builds and removes device folders on disk in an order that suits a watcher looking for
 * device.ini. writeFile() and copyFile() map a device path into root/ and create its parent
 * folders; they are meant to run before plugIn(), which puts device.ini in place last. Failures
 * come back as false, and files already written then stay.
 */
#include "SimDeviceWriter.h"

#include <fstream>
#include <system_error>

namespace devicelib {

namespace {

bool writeWholeFile(const std::filesystem::path &file, std::string_view bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a write error that shows up only then is still seen by
    // fail(), as is a failed open.
    out.close();
    return !out.fail();
}

} // namespace

SimDeviceWriter::SimDeviceWriter(std::filesystem::path programFolder)
    : devicesFolder_(std::move(programFolder) / "devices")
{
}

std::filesystem::path SimDeviceWriter::deviceFolder(const std::string &serial) const
{
    return devicesFolder_ / serial;
}

std::filesystem::path SimDeviceWriter::rootFolder(const std::string &serial) const
{
    return deviceFolder(serial) / "root";
}

std::filesystem::path SimDeviceWriter::localPath(const std::string &serial, std::string_view devicePath) const
{
    // The leading "/" has to go, or appending the path would replace the root folder altogether.
    // Normalizing first settles inner "..": "/a/../b" becomes "b", while "/a/../../b" becomes
    // "../b" and is refused.
    const auto relative = std::filesystem::path(devicePath).relative_path().lexically_normal();
    if (relative.empty() || *relative.begin() == "..")
        return {};
    return rootFolder(serial) / relative;
}

bool SimDeviceWriter::writeFile(const std::string &serial, std::string_view devicePath, std::string_view bytes) const
{
    const auto target = localPath(serial, devicePath);
    std::error_code error;
    // create_directories also returns false when the folders already exist, so the error code
    // decides, not the result.
    if (target.empty() || (std::filesystem::create_directories(target.parent_path(), error), error))
        return false;
    return writeWholeFile(target, bytes);
}

bool SimDeviceWriter::copyFile(const std::string &serial, std::string_view devicePath,
                               const std::filesystem::path &source) const
{
    const auto target = localPath(serial, devicePath);
    std::error_code error;
    if (target.empty() || (std::filesystem::create_directories(target.parent_path(), error), error))
        return false;
    return std::filesystem::copy_file(source, target, std::filesystem::copy_options::overwrite_existing, error);
}

bool SimDeviceWriter::plugIn(const std::string &serial, const SimDeviceSettings &settings) const
{
    const auto folder = deviceFolder(serial);
    std::error_code error;
    std::filesystem::create_directories(folder / "root", error);
    if (error)
        return false;
    const auto temporary = folder / ".device.ini.writing";
    if (!writeWholeFile(temporary, settings.iniText()))
        return false;
    // The new file exists beside the old one until the rename, so its inode differs and
    // SimDeviceWatcher takes a repeated plugIn() as a replug.
    std::filesystem::rename(temporary, folder / "device.ini", error);
    return !error;
}

bool SimDeviceWriter::unplug(const std::string &serial) const
{
    const auto folder = deviceFolder(serial);
    std::error_code error;
    // A missing device.ini is no error, so unplugging an absent device succeeds.
    std::filesystem::remove(folder / "device.ini", error);
    if (error)
        return false;
    std::filesystem::remove_all(folder, error);
    return !error;
}

} // namespace devicelib
