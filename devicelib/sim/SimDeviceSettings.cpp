/*
 * Turns a device.ini into settings and settings back into text. read() by path opens the file
 * through openIni() and hands the descriptor to the other read(), which loads the bytes within a
 * size cap and passes them to fromText(). A file that cannot be loaded yields nullopt and a
 * reason, while a bad value inside a readable file only falls back to its default or is pulled
 * into range.
 */
#include "SimDeviceSettings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "platform/FileDescriptor.h"
#include "platform/ProfileFile.h"

namespace devicelib {

namespace {

constexpr const char *kSection = "Device";
constexpr int kLongestDelayMs = 60000; // a typo must not stall a test run for hours
// Far more than any settings file; a larger one is damaged, not taken in.
constexpr std::size_t kLargestIniBytes = 64 * 1024;

// The text of an opened device.ini, read so that no file can stall or swamp
// the watcher that reads it: checked to be a regular file, and read up to the
// cap only.
bool readOpenedIniText(const platform::FileDescriptor &fd, std::string &text, std::string &damage)
{
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        damage = std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        damage = "not a regular file";
        return false;
    }
    const std::string tooLarge = "larger than " + std::to_string(kLargestIniBytes / 1024) + " KiB";
    if (static_cast<std::uintmax_t>(status.st_size) > kLargestIniBytes) {
        damage = tooLarge;
        return false;
    }
    // One byte more than the cap tells a file that grew since fstat.
    text.resize(kLargestIniBytes + 1);
    std::size_t filled = 0;
    // pread may return less than asked, so the loop goes on until end of file or a full buffer of
    // 65537 bytes. Its explicit offset makes the read start at byte 0 wherever the descriptor
    // stands, and leaves that position unchanged.
    while (filled < text.size()) {
        const ssize_t got = ::pread(fd.get(), text.data() + filled, text.size() - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            damage = std::strerror(errno);
            return false;
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > kLargestIniBytes) {
        damage = tooLarge;
        return false;
    }
    text.resize(filled);
    return true;
}

// The four-iterator std::equal also compares lengths, so "dfu" does not match "dfux". The casts
// matter because tolower is undefined for negative char values.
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
    // Without a ";" find() gives npos, and erase(npos) would throw, so min() turns it into the
    // size and nothing is cut. "250 ; slow" becomes "250 " here and "250" after the trim below; a
    // value of blanks only ends up empty.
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
    // The number must fill the whole value: "12x", "+5", an empty text or one too large for int
    // all give the default, not a partial result.
    return error == std::errc() && end == text.data() + text.size() && !text.empty() ? value : defaultValue;
}

SimDeviceSettings::Mode modeNamed(std::string_view name)
{
    if (equalsIgnoringCase(name, "recovery"))
        return SimDeviceSettings::Mode::Recovery;
    if (equalsIgnoringCase(name, "dfu"))
        return SimDeviceSettings::Mode::Dfu;
    // Any other name, the empty one of a missing key included, counts as normal.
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

platform::FileDescriptor SimDeviceSettings::openIni(const std::filesystem::path &iniFile)
{
    // O_NONBLOCK lets the open of a FIFO without a writer return at once, and O_NOFOLLOW makes a
    // link as the last path component fail with ELOOP, which read() reports as "a link".
    return platform::FileDescriptor(::open(iniFile.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
}

std::optional<SimDeviceSettings> SimDeviceSettings::read(const std::filesystem::path &iniFile, std::string *damage)
{
    const platform::FileDescriptor fd = openIni(iniFile);
    // The tests below read the errno left by the open, so no call that may change it can go
    // between openIni() and them.
    if (fd.valid())
        return read(fd, damage);
    // A missing file reads as an empty one: the defaults.
    if (errno == ENOENT)
        return fromText({});
    if (damage != nullptr)
        *damage = errno == ELOOP ? "a link" : std::strerror(errno);
    return std::nullopt;
}

std::optional<SimDeviceSettings> SimDeviceSettings::read(const platform::FileDescriptor &openedIni, std::string *damage)
{
    std::string text;
    std::string why;
    if (!readOpenedIniText(openedIni, text, why)) {
        if (damage != nullptr)
            *damage = std::move(why);
        return std::nullopt;
    }
    return fromText(text);
}

SimDeviceSettings SimDeviceSettings::fromText(const std::string &text)
{
    const auto file = platform::ProfileFile::fromText(text);
    SimDeviceSettings settings;
    settings.model = valueOf(file, "Model");
    settings.paired = integerOf(file, "Paired", 1) != 0;
    settings.validates = integerOf(file, "Validates", 1) != 0;
    settings.session = integerOf(file, "Session", 1) != 0;
    settings.fileService = integerOf(file, "FileService", 1) != 0;
    settings.mode = modeNamed(valueOf(file, "Mode"));
    // Out-of-range numbers are moved to the nearest bound: 90000 becomes 60000 and -5 becomes 0.
    settings.readDelayMs = std::clamp(integerOf(file, "ReadDelayMs", 0), 0, kLongestDelayMs);
    // Any negative limit becomes -1, which means never. 0 is kept and applies from the first read
    // on.
    settings.failAfterBytes = std::max(integerOf(file, "FailAfterBytes", -1), -1);
    settings.stallAfterBytes = std::max(integerOf(file, "StallAfterBytes", -1), -1);
    settings.dropConnectionAfterBytes = std::max(integerOf(file, "DropConnectionAfterBytes", -1), -1);
    // With 0 the device's count of drops is used up from the start, so no connection drops even
    // when a byte limit is set.
    settings.dropConnectionTimes = std::max(integerOf(file, "DropConnectionTimes", 1), 0);
    return settings;
}

// Flags are written as 1 and 0 because fromText() reads them as integers; a word such as "false"
// would be taken as unreadable and give the default, true.
std::string SimDeviceSettings::iniText() const
{
    auto flag = [](bool value) { return value ? "1" : "0"; };
    return std::string("[Device]\nModel=") + model + "\nPaired=" + flag(paired) + "\nValidates=" + flag(validates) +
           "\nSession=" + flag(session) + "\nFileService=" + flag(fileService) + "\nMode=" + nameOf(mode) +
           "\nReadDelayMs=" + std::to_string(readDelayMs) + "\nFailAfterBytes=" + std::to_string(failAfterBytes) +
           "\nStallAfterBytes=" + std::to_string(stallAfterBytes) +
           "\nDropConnectionAfterBytes=" + std::to_string(dropConnectionAfterBytes) +
           "\nDropConnectionTimes=" + std::to_string(dropConnectionTimes) + "\n";
}

} // namespace devicelib
