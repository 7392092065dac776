#include "Channel.h"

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
    }
    return {};
}

std::string copyRequestBytes(std::string_view devicePath, std::string_view localPath)
{
    std::string bytes;
    bytes.reserve(devicePath.size() + kCopySeparator.size() + localPath.size() + 1);
    bytes.append(devicePath).append(kCopySeparator).append(localPath);
    bytes.push_back('\0');
    return bytes;
}

std::string_view terminateRequestBytes()
{
    return {kTerminateRequest.data(), kTerminateRequestBytes};
}

std::string_view textOf(std::string_view receivedBytes)
{
    return receivedBytes.substr(0, receivedBytes.find('\0'));
}

ConnectorRequest parseConnectorRequest(std::string_view text)
{
    const auto terminate = text.find(kTerminateMarker);
    if (terminate != std::string_view::npos && terminate > 0)
        return TerminateRequest{};
    const auto separator = text.find(kCopySeparator);
    if (separator != std::string_view::npos && separator > 0)
        return CopyRequest{std::string(text.substr(0, separator)),
                           std::string(text.substr(separator + kCopySeparator.size()))};
    return Ignored{};
}

std::optional<Code> parseMainWindowCode(std::string_view text)
{
    if (text.size() != 1)
        return std::nullopt;
    switch (text[0]) {
    case '6': return Code::DeviceConnected;
    case '7': return Code::CompressedDatabaseCopied;
    case '1': return Code::PlainDatabaseCopied;
    case '4': return Code::DeviceDetached;
    case '2': return Code::CopyServed;
    case '3': return Code::CopyTerminated;
    default: return std::nullopt;
    }
}

bool copyRequestKeepsItsPaths(std::string_view devicePath, std::string_view localPath)
{
    const std::string bytes = copyRequestBytes(devicePath, localPath);
    const ConnectorRequest read = parseConnectorRequest(textOf(bytes));
    return read == ConnectorRequest(CopyRequest{std::string(devicePath), std::string(localPath)});
}

} // namespace channel
