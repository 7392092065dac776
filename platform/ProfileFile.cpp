#include "ProfileFile.h"

#include "AtomicFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace platform {

namespace {

constexpr std::string_view kBlanks = " \t\r";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

bool equalIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// A line that opens a section gives its name; any other line gives nothing.
bool sectionName(std::string_view line, std::string_view &name)
{
    const auto text = trimmed(line);
    if (text.empty() || text.front() != '[')
        return false;
    const auto close = text.find(']');
    if (close == std::string_view::npos)
        return false;
    name = trimmed(text.substr(1, close - 1));
    return true;
}

// A "key=value" line (not a comment) gives its key and raw value.
bool entry(std::string_view line, std::string_view &key, std::string_view &value)
{
    const auto text = trimmed(line);
    if (text.empty() || text.front() == ';')
        return false;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos)
        return false;
    key = trimmed(text.substr(0, equals));
    value = trimmed(text.substr(equals + 1));
    return !key.empty();
}

std::string_view withoutQuotes(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

// A line break inside a name or value would split the entry and could forge
// other entries, so it becomes a blank.
std::string oneLine(std::string_view text)
{
    std::string line(text);
    for (char &c : line)
        if (c == '\r' || c == '\n')
            c = ' ';
    return line;
}

bool parseInteger(std::string_view text, int &value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // Hexadecimal is a 32-bit pattern: "0xFFFFFFFF" reads as -1.
        std::uint32_t bits = 0;
        const auto digits = text.substr(2);
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
        if (error != std::errc() || end != digits.data() + digits.size())
            return false;
        value = static_cast<int>(bits);
        return true;
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (text.empty() || text.front() == '-')
            return false;
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 10);
    return error == std::errc() && end == text.data() + text.size();
}

// Holds an exclusive lock on a folder for as long as it lives, so that one
// writer's read, change and rename is not interleaved with another's. Without
// the folder (or a lock) the write goes ahead unlocked.
class FolderLock {
public:
    explicit FolderLock(const std::filesystem::path &folder)
        : fd_(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (fd_ >= 0)
            while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~FolderLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

private:
    int fd_;
};

} // namespace

ProfileFile::ProfileFile(std::filesystem::path file)
    : file_(std::move(file))
{
    load();
}

bool ProfileFile::load()
{
    lines_.clear();
    crlf_ = false;
    byteOrderMark_ = false;
    std::ifstream in(file_, std::ios::binary);
    if (!in) {
        // No file is an empty one; a file that is there but cannot be read
        // is not, as saving over it would lose what it holds.
        std::error_code error;
        return !std::filesystem::exists(file_, error) && !error;
    }
    const std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    takeText(content);
    return true;
}

ProfileFile ProfileFile::fromText(std::string_view text)
{
    ProfileFile profile{std::filesystem::path()};
    profile.takeText(text);
    return profile;
}

void ProfileFile::takeText(std::string_view content)
{
    // A byte-order mark that an editor put in front of the first section
    // would hide it; it is set aside and written back.
    byteOrderMark_ = content.starts_with(kByteOrderMark);
    std::size_t start = byteOrderMark_ ? kByteOrderMark.size() : 0;
    while (start < content.size()) {
        const auto end = content.find('\n', start);
        if (end == std::string::npos) {
            lines_.emplace_back(content.substr(start));
            break;
        }
        lines_.emplace_back(content.substr(start, end - start));
        start = end + 1;
    }
    // Keep the file's own line ending for lines we add.
    crlf_ = !lines_.empty() && !lines_.front().empty() && lines_.front().back() == '\r';
}

std::optional<std::size_t> ProfileFile::findKey(std::string_view section, std::string_view key) const
{
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (sectionName(lines_[i], name)) {
            inSection = equalIgnoringCase(name, section);
            continue;
        }
        std::string_view lineKey, value;
        if (inSection && entry(lines_[i], lineKey, value) && equalIgnoringCase(lineKey, key))
            return i;
    }
    return std::nullopt;
}

std::string ProfileFile::readString(std::string_view section, std::string_view key,
                                    std::string_view defaultValue) const
{
    const auto line = findKey(section, key);
    if (!line)
        return std::string(defaultValue);
    std::string_view lineKey, value;
    entry(lines_[*line], lineKey, value);
    return std::string(withoutQuotes(value));
}

int ProfileFile::readInteger(std::string_view section, std::string_view key, int defaultValue) const
{
    if (!hasKey(section, key))
        return defaultValue;
    int value = 0;
    return parseInteger(readString(section, key), value) ? value : defaultValue;
}

bool ProfileFile::hasKey(std::string_view section, std::string_view key) const
{
    return findKey(section, key).has_value();
}

std::vector<std::string> ProfileFile::keys(std::string_view section) const
{
    std::vector<std::string> found;
    bool inSection = false;
    for (const auto &line : lines_) {
        std::string_view name;
        if (sectionName(line, name)) {
            inSection = equalIgnoringCase(name, section);
            continue;
        }
        std::string_view key, value;
        if (inSection && entry(line, key, value))
            found.emplace_back(key);
    }
    return found;
}

bool ProfileFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    if (file_.empty())
        return false;
    unsaved_.push_back({std::string(section), oneLine(trimmed(key)), oneLine(value)});
    const FolderLock lock(file_.parent_path());
    // What other writers stored since we read the file stays.
    if (!load())
        return false;
    // Saving replaces the file, which its folder allows even when the file
    // itself is read-only; a read-only file stays as it is.
    if (::faccessat(AT_FDCWD, file_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
        return false;
    for (const auto &change : unsaved_)
        apply(change);
    if (!save())
        return false;
    unsaved_.clear();
    return true;
}

void ProfileFile::apply(const Change &change)
{
    const std::string ending = crlf_ ? "\r" : "";
    const std::string_view section = change.section;

    if (const auto line = findKey(section, change.key)) {
        // The key keeps the spelling it has in the file.
        std::string_view fileKey, oldValue;
        entry(lines_[*line], fileKey, oldValue);
        lines_[*line] = std::string(fileKey) + "=" + change.value + ending;
        return;
    }
    const std::string newLine = change.key + "=" + change.value + ending;

    // Append after the last non-blank line of the first matching section, so
    // a blank line that separates it from the next section stays in place.
    std::optional<std::size_t> insertAt;
    bool inSection = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        std::string_view name;
        if (sectionName(lines_[i], name)) {
            if (insertAt)
                break;
            inSection = equalIgnoringCase(name, section);
            if (inSection)
                insertAt = i + 1;
            continue;
        }
        if (inSection && !trimmed(lines_[i]).empty())
            insertAt = i + 1;
    }
    if (insertAt) {
        lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(*insertAt), newLine);
    } else {
        lines_.push_back("[" + oneLine(section) + "]" + ending);
        lines_.push_back(newLine);
    }
}

bool ProfileFile::writeInteger(std::string_view section, std::string_view key, int value)
{
    return writeString(section, key, std::to_string(value));
}

bool ProfileFile::save() const
{
    std::string content(byteOrderMark_ ? kByteOrderMark : std::string_view());
    for (const auto &line : lines_) {
        content += line;
        content += '\n';
    }
    return writeFileAtomically(file_, content) == 0;
}

} // namespace platform
