#include "SimDeviceSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "platform/ProfileFile.h"

namespace devicelib {

namespace {

constexpr const char *kSection = "Device";
constexpr int kLongestDelayMs = 60000; // a typo must not stall a test run for hours

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// A value without the "; note" that may follow it on its line, as in the
// commented example files people copy.
std::string valueOf(const platform::ProfileFile &file, const char *key)
{
    std::string value = file.readString(kSection, key);
    value.erase(std::min(value.find(';'), value.size()));
    const auto last = value.find_last_not_of(" \t");
    value.erase(last == std::string::npos ? 0 : last + 1);
    return value;
}

int integerOf(const platform::ProfileFile &file, const char *key, int defaultValue)
{
    const std::string text = valueOf(file, key);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : defaultValue;
}

SimDeviceSettings::Mode modeNamed(std::string_view name)
{
    if (equalsIgnoringCase(name, "recovery"))
        return SimDeviceSettings::Mode::Recovery;
    if (equalsIgnoringCase(name, "dfu"))
        return SimDeviceSettings::Mode::Dfu;
    return SimDeviceSettings::Mode::Normal;
}

const char *nameOf(SimDeviceSettings::Mode mode)
{
    switch (mode) {
    case SimDeviceSettings::Mode::Recovery:
        return "recovery";
    case SimDeviceSettings::Mode::Dfu:
        return "dfu";
    case SimDeviceSettings::Mode::Normal:
        break;
    }
    return "normal";
}

} // namespace

SimDeviceSettings SimDeviceSettings::read(const std::filesystem::path &iniFile)
{
    const platform::ProfileFile file(iniFile);
    SimDeviceSettings settings;
    settings.model = valueOf(file, "Model");
    settings.paired = integerOf(file, "Paired", 1) != 0;
    settings.validates = integerOf(file, "Validates", 1) != 0;
    settings.session = integerOf(file, "Session", 1) != 0;
    settings.fileService = integerOf(file, "FileService", 1) != 0;
    settings.mode = modeNamed(valueOf(file, "Mode"));
    settings.readDelayMs = std::clamp(integerOf(file, "ReadDelayMs", 0), 0, kLongestDelayMs);
    settings.failAfterBytes = std::max(integerOf(file, "FailAfterBytes", -1), -1);
    return settings;
}

std::string SimDeviceSettings::iniText() const
{
    auto flag = [](bool value) { return value ? "1" : "0"; };
    return std::string("[Device]\nModel=") + model + "\nPaired=" + flag(paired) + "\nValidates=" + flag(validates) +
           "\nSession=" + flag(session) + "\nFileService=" + flag(fileService) + "\nMode=" + nameOf(mode) +
           "\nReadDelayMs=" + std::to_string(readDelayMs) + "\nFailAfterBytes=" + std::to_string(failAfterBytes) +
           "\n";
}

} // namespace devicelib
