#pragma once

// The message channel between the main window and the connector: every text,
// marker, byte count, message number and window identity, and the parsing
// rules of both sides. Both programs use these and nothing else, so the two
// ends cannot drift apart. Pure functions without state; safe on any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/WindowMessages.h"

namespace channel {

// Message numbers and the stop message.
inline constexpr std::uint32_t kCopyDataMessage = platform::WM_COPYDATA;
inline constexpr std::uint32_t kDestroyMessage = platform::WM_DESTROY;
inline constexpr std::uintptr_t kStopWParam = 1;
inline constexpr std::intptr_t kStopLParam = 1;
// dwData of every message in both directions.
inline constexpr std::uintptr_t kDwData = 0;

// Window identities.
inline constexpr std::string_view kMainWindowClass = "TFormMain";
inline constexpr std::string_view kMainWindowTitle = "olvarncorvisk";
inline constexpr std::string_view kConnectorClass = "corviskconnecter";
inline constexpr std::string_view kConnectorTitle = "corviskconnecter";

// Texts from the main window to the connector.
inline constexpr std::string_view kCopySeparator = "!@#$%^";
inline constexpr std::string_view kTerminateMarker = "^%$&*^%%^";
inline constexpr std::string_view kTerminateRequest = "terminate^%$&*^%%^";

// Codes from the connector to the main window.
enum class Code : char {
    DeviceConnected = '6',          // notice: an iPad is connected, its database is being read
    CompressedDatabaseCopied = '7', // notice: the compressed database copy is ready
    PlainDatabaseCopied = '1',      // notice: the plain database copy is ready
    DeviceDetached = '4',           // notice: a device went away
    CopyServed = '2',               // reply: a copy request was served
    CopyTerminated = '3',           // reply: a copy request was served while a terminate was pending
};

// Byte counts (cbData) of what each side sends.
inline constexpr std::uint32_t kNoticeBytes = 3; // code, NUL, one pad byte 0
inline constexpr std::uint32_t kReplyBytes = 2;  // code, NUL
inline constexpr std::uint32_t kTerminateRequestBytes = 19;
static_assert(kTerminateRequest.size() + 1 == kTerminateRequestBytes);

// The bytes the connector sends for a code, cbData long: notices carry a pad
// byte, replies do not. Points at constant storage.
std::string_view codeBytes(Code code);

// The bytes of a copy request: device path, separator, local path and the NUL
// (cbData = text length + 1).
std::string copyRequestBytes(std::string_view devicePath, std::string_view localPath);

// Whether the connector reads copyRequestBytes(devicePath, localPath) as
// that very request: paths that hold a terminate marker, or a device path
// that holds the copy separator, would be read as another.
bool copyRequestKeepsItsPaths(std::string_view devicePath, std::string_view localPath);

// The bytes of the terminate request with its NUL (cbData 19).
std::string_view terminateRequestBytes();

// The text of a received message: its bytes up to the first NUL. Receivers
// ignore cbData beyond that; the bytes given must be the ones that arrived.
std::string_view textOf(std::string_view receivedBytes);

// What the connector makes of a text (already cut at its first NUL).
struct TerminateRequest {
    bool operator==(const TerminateRequest &) const = default;
};
struct CopyRequest {
    std::string devicePath; // passed unchanged to the device library
    std::string localPath;  // passed unchanged to the file functions
    bool operator==(const CopyRequest &) const = default;
};
struct Ignored {
    bool operator==(const Ignored &) const = default;
};
using ConnectorRequest = std::variant<Ignored, TerminateRequest, CopyRequest>;

// A terminate marker anywhere after the first character wins; otherwise the
// first copy separator after the first character splits the text (later
// separators stay in the local path); anything else is ignored. The paths are
// copies, so they outlive the message.
ConnectorRequest parseConnectorRequest(std::string_view text);

// What the main window makes of a text (already cut at its first NUL): one of
// the six codes when it equals one exactly, else nothing.
std::optional<Code> parseMainWindowCode(std::string_view text);

} // namespace channel
