#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileDescriptor.h"

namespace devicelib {

// What a simulated device's device.ini says, section [Device]. Integers are
// decimal; a ";" ends a value (what follows is a note); a missing or
// unreadable value takes the default below, and the model defaults to none.
struct SimDeviceSettings {
    enum class Mode { Normal, Recovery, Dfu };

    std::string model;
    bool paired = true;
    bool validates = true;
    bool session = true;
    bool fileService = true;  // false: the file service cannot be started
    Mode mode = Mode::Normal;
    int readDelayMs = 0;      // pause before each read, 0 to 60000
    int failAfterBytes = -1;  // reads of one open file fail after this many bytes; -1 never
    // Reads of one open file stop answering at this position until the device
    // goes or the connection's bound passes; -1 never.
    int stallAfterBytes = -1;
    // A read of one open file at this position or past it drops its file
    // connection: the files open on it fail from then on; -1 never. Only
    // the first dropConnectionTimes drops of an attach happen.
    int dropConnectionAfterBytes = -1;
    int dropConnectionTimes = 1;

    // A missing file gives the defaults. Empty for a damaged device.ini: one
    // that is no regular file (a FIFO, a folder, a link), larger than any
    // settings file, or unreadable; *damage then says why.
    static std::optional<SimDeviceSettings> read(const std::filesystem::path &iniFile,
                                                 std::string *damage = nullptr);
    // The same for a device.ini already open, read from its start.
    static std::optional<SimDeviceSettings> read(const platform::FileDescriptor &openedIni,
                                                 std::string *damage = nullptr);
    // Opens iniFile for reading without blocking on it (a FIFO) and without
    // following a link; invalid, with errno set, when it cannot.
    static platform::FileDescriptor openIni(const std::filesystem::path &iniFile);
    // The file's text; read() gives back the same settings.
    std::string iniText() const;

private:
    static SimDeviceSettings fromText(const std::string &text);
};

} // namespace devicelib
