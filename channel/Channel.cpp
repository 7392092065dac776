/*
 * Builds and reads the byte messages between the two programs. A message is a text up to its first
 * NUL, and some carry a detail behind it that opens with a letter saying what it is. A receiver
 * cuts out the text with textOf, parses it to learn the message, then hands all the received bytes
 * to the matching detail reader. Detail that is absent or not understood comes back as nothing or
 * a default value, so the plain message still counts.
 */
#include "Channel.h"

#include "platform/DecimalNumber.h"

namespace channel {

std::string_view codeBytes(Code code)
{
    // String literals carry a NUL of their own, so "6\0" holds three bytes.
    switch (code) {
    case Code::DeviceConnected: return {"6\0", kNoticeBytes};
    case Code::CompressedDatabaseCopied: return {"7\0", kNoticeBytes};
    case Code::PlainDatabaseCopied: return {"1\0", kNoticeBytes};
    case Code::DeviceDetached: return {"4\0", kNoticeBytes};
    case Code::CopyServed: return {"2", kReplyBytes};
    case Code::CopyTerminated: return {"3", kReplyBytes};
    case Code::LibraryUnavailable: return {"8\0", kNoticeBytes};
    }
    // Reached only by a value that is none of the enumerators; it yields no bytes.
    return {};
}

namespace {

// The reason, cut to kMaxReasonBytes at a character boundary and without NULs
// (a receiver reads the detail as one text).
std::string reasonText(std::string_view reason)
{
    std::string text;
    for (const char c : reason)
        if (c != '\0')
            text.push_back(c);
    if (text.size() > kMaxReasonBytes) {
        std::size_t end = kMaxReasonBytes;
        // text[end] is the first byte to be dropped. While it is a UTF-8 continuation byte, the
        // cut would split a character, so it moves back: a two-byte character at 1023 and 1024
        // goes whole, leaving 1023 bytes.
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;
        text.resize(end);
    }
    return text;
}

// code, NUL, kind, reason.
std::string detailBytes(char code, char kind, std::string_view reason)
{
    // The braces make a string of exactly three characters, so the NUL in the middle is kept.
    std::string bytes{code, '\0', kind};
    bytes += reasonText(reason);
    return bytes;
}

// What follows the first NUL of a received message; nothing when no NUL.
std::optional<std::string_view> detailOf(std::string_view receivedBytes)
{
    const auto end = receivedBytes.find('\0');
    if (end == std::string_view::npos)
        return std::nullopt;
    // A NUL as the last byte leaves an empty detail, not a missing one, which is why callers test
    // for both.
    std::string_view detail = receivedBytes.substr(end + 1);
    // The detail is a text too: up to its own NUL, if any.
    return detail.substr(0, detail.find('\0'));
}

} // namespace

std::string copyServedBytes(const CopyAnswer &answer)
{
    return detailBytes('2', static_cast<char>(answer.result), answer.reason);
}

std::optional<CopyAnswer> copyAnswerOf(std::string_view receivedBytes)
{
    const std::optional<std::string_view> detail = detailOf(receivedBytes);
    if (!detail || detail->empty())
        return std::nullopt;
    // A new CopyResult needs its case here too, or a reply carrying it reads as one without an
    // outcome.
    switch (static_cast<CopyResult>((*detail)[0])) {
    case CopyResult::Copied:
    case CopyResult::MissingOnDevice:
    case CopyResult::DeviceFailed:
    case CopyResult::CannotWrite:
    case CopyResult::Incomplete:
    case CopyResult::TargetTaken:
    case CopyResult::OtherDevice:
    case CopyResult::FolderUnusable:
    case CopyResult::AlreadyThere:
        return CopyAnswer{static_cast<CopyResult>((*detail)[0]), reasonText(detail->substr(1))};
    }
    return std::nullopt;
}

std::string libraryUnavailableBytes(const LibraryUnavailable &notice)
{
    return detailBytes('8', static_cast<char>(notice.problem), notice.reason);
}

LibraryUnavailable libraryUnavailableOf(std::string_view receivedBytes)
{
    const std::optional<std::string_view> detail = detailOf(receivedBytes);
    if (!detail || detail->empty())
        return {};
    const auto problem = static_cast<LibraryProblem>((*detail)[0]);
    // An unknown problem letter discards the reason with it.
    if (problem != LibraryProblem::Unreadable && problem != LibraryProblem::CannotSave)
        return {};
    return {problem, reasonText(detail->substr(1))};
}

std::string copyRequestBytes(std::string_view devicePath, std::string_view localPath, const CopyBinding &binding)
{
    std::string bytes;
    bytes.reserve(devicePath.size() + kCopySeparator.size() + localPath.size() + 1);
    bytes.append(devicePath).append(kCopySeparator).append(localPath);
    bytes.push_back('\0');
    if (binding != CopyBinding{}) {
        bytes += 'b';
        // copyBindingOf reads these four by position, so both must keep the same order. Device 3,
        // folderBytes 12, folder device 5 and inode 77 travel as "b3 12 5 77 ".
        for (const std::uint64_t value : {binding.device, std::uint64_t{binding.folderBytes}, binding.folderDevice,
                                          binding.folderInode})
            bytes.append(std::to_string(value)).push_back(' ');
        // Last: a path may hold blanks.
        for (const std::string &path : binding.thereIfSameSize)
            bytes.append(path).push_back('\n');
    }
    return bytes;
}

CopyBinding copyBindingOf(std::string_view receivedBytes)
{
    const std::optional<std::string_view> detail = detailOf(receivedBytes);
    if (!detail || !detail->starts_with('b'))
        return {};
    std::uint64_t values[4] = {};
    std::string_view rest = detail->substr(1);
    // All four numbers must be there, each ended by a blank; one bad number leaves the whole
    // request unbound, not half bound.
    for (std::uint64_t &value : values) {
        const std::size_t end = rest.find(' ');
        if (end == std::string_view::npos)
            return {};
        const std::optional<std::uint64_t> number = platform::decimalNumber(rest.substr(0, end));
        if (!number)
            return {};
        value = *number;
        rest.remove_prefix(end + 1);
    }
    // Checked before the cast, which would turn 4294967296 into 0, the value for no folder.
    if (values[1] > UINT32_MAX)
        return {};
    CopyBinding binding{values[0], static_cast<std::uint32_t>(values[1]), values[2], values[3], {}};
    // Only a path ended by its line break is taken; an unended rest is dropped.
    for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        binding.thereIfSameSize.emplace_back(rest.substr(0, end));
    return binding;
}

std::string deviceConnectedBytes(std::uint64_t device)
{
    return std::string{'6', '\0', 'd'} + std::to_string(device);
}

std::uint64_t deviceNumberOf(std::string_view receivedBytes)
{
    const std::optional<std::string_view> detail = detailOf(receivedBytes);
    if (!detail || !detail->starts_with('d'))
        return 0;
    // A number that cannot be read counts as none.
    return platform::decimalNumber(detail->substr(1)).value_or(0);
}

std::string_view terminateRequestBytes()
{
    // The view reaches one byte past the 18 characters, onto the literal's own NUL.
    return {kTerminateRequest.data(), kTerminateRequestBytes};
}

std::string_view textOf(std::string_view receivedBytes)
{
    return receivedBytes.substr(0, receivedBytes.find('\0'));
}

ConnectorRequest parseConnectorRequest(std::string_view text)
{
    // Looked for before the separator, so a copy request with the marker inside a path ends up as
    // a terminate request.
    const auto terminate = text.find(kTerminateMarker);
    if (terminate != std::string_view::npos && terminate > 0)
        return TerminateRequest{};
    // "/a!@#$%^/b" splits at 2 into "/a" and "/b"; a separator at 0 would leave no device path.
    const auto separator = text.find(kCopySeparator);
    if (separator != std::string_view::npos && separator > 0)
        return CopyRequest{std::string(text.substr(0, separator)),
                           std::string(text.substr(separator + kCopySeparator.size()))};
    return Ignored{};
}

std::optional<Code> parseMainWindowCode(std::string_view text)
{
    // Needs the text from textOf: the three bytes of a whole notice would match no code.
    if (text.size() != 1)
        return std::nullopt;
    switch (text[0]) {
    case '6': return Code::DeviceConnected;
    case '7': return Code::CompressedDatabaseCopied;
    case '1': return Code::PlainDatabaseCopied;
    case '4': return Code::DeviceDetached;
    case '2': return Code::CopyServed;
    case '3': return Code::CopyTerminated;
    case '8': return Code::LibraryUnavailable;
    default: return std::nullopt;
    }
}

bool copyRequestKeepsItsPaths(std::string_view devicePath, std::string_view localPath)
{
    // Writing and reading back tests the parser's real rules, so a NUL inside a path or an empty
    // device path fails as well. The binding is left out because textOf cuts it off anyway.
    const std::string bytes = copyRequestBytes(devicePath, localPath);
    const ConnectorRequest read = parseConnectorRequest(textOf(bytes));
    return read == ConnectorRequest(CopyRequest{std::string(devicePath), std::string(localPath)});
}

} // namespace channel
