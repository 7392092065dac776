#pragma once

// The message channel between the main window and the connector: every text,
// marker, byte count, message number and window identity, and the parsing
// rules of both sides. Both programs use these and nothing else, so the two
// ends cannot drift apart. Pure functions without state; safe on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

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
    LibraryUnavailable = '8',       // notice: after "6", no library can be shown; its detail says why
};

// What became of a served copy request. The connector sends it after the NUL
// of its reply "2", so a receiver that reads only up to the NUL still sees
// the plain reply.
enum class CopyResult : char {
    Copied = 'c',          // the local file is complete
    MissingOnDevice = 'm', // the device has no such file, or an empty one
    DeviceFailed = 'd',    // the device did not answer as it should (it may be going away)
    CannotWrite = 'w',     // the local file could not be made or written
    Incomplete = 'i',      // the device gave fewer or more bytes than it reported
    TargetTaken = 'x',     // a file appeared under the target name and was left as it was
    OtherDevice = 'g',     // the iPad the request is bound to is no longer the one served
    FolderUnusable = 'f',  // the run's folder is gone, replaced, full, read-only or disconnected:
                           // every later song would fail the same way
    AlreadyThere = 't',    // a file the binding named as maybe the song has the device file's
                           // size: it is the song (the reason names it), and nothing was copied
};
struct CopyAnswer {
    CopyResult result = CopyResult::Copied;
    std::string reason; // for the error log; empty when there is nothing to add
    bool operator==(const CopyAnswer &) const = default;
};

// What a copy request is bound to, sent after the NUL of its text: the iPad
// whose library the run was chosen from and the folder it copies into, as the
// run found them when it began. A request without it is bound to nothing.
struct CopyBinding {
    std::uint64_t device = 0;       // the served iPad's number as "6" told it; 0: whichever is served
    std::uint32_t folderBytes = 0;  // the local path's first folderBytes bytes name the run's folder; 0: none
    std::uint64_t folderDevice = 0; // that folder's st_dev and st_ino when the run began
    std::uint64_t folderInode = 0;
    // Local files at the song's names, below the run's folder, each of which
    // is the song if it has the device file's size; the first that has it
    // is taken. None may hold a line break (they travel one a line).
    std::vector<std::string> thereIfSameSize;
    bool operator==(const CopyBinding &) const = default;
};

// Why no library follows "6" (the detail of the notice "8").
enum class LibraryProblem : char {
    Unreadable = 'u', // the device's library is there but cannot be read
    CannotSave = 's', // its copy cannot be written on this computer
};
struct LibraryUnavailable {
    LibraryProblem problem = LibraryProblem::Unreadable;
    std::string reason;
    bool operator==(const LibraryUnavailable &) const = default;
};

// The longest reason a detail carries; a longer one is cut (whole characters).
inline constexpr std::size_t kMaxReasonBytes = 1024;

// Byte counts (cbData) of what each side sends.
inline constexpr std::uint32_t kNoticeBytes = 3; // code, NUL, one pad byte 0
inline constexpr std::uint32_t kReplyBytes = 2;  // code, NUL
inline constexpr std::uint32_t kTerminateRequestBytes = 19;
static_assert(kTerminateRequest.size() + 1 == kTerminateRequestBytes);

// The bytes the connector sends for a code, cbData long: notices carry a pad
// byte, replies do not. Points at constant storage.
std::string_view codeBytes(Code code);

// The reply "2" with the outcome after its NUL: code, NUL, result, reason.
std::string copyServedBytes(const CopyAnswer &answer);
// The outcome carried by a received "2" (all its bytes); nothing when the
// reply carries none or one not understood.
std::optional<CopyAnswer> copyAnswerOf(std::string_view receivedBytes);

// The notice "8": code, NUL, problem, reason.
std::string libraryUnavailableBytes(const LibraryUnavailable &notice);
// The detail of a received "8"; a notice without one reads as unreadable
// with no reason.
LibraryUnavailable libraryUnavailableOf(std::string_view receivedBytes);

// The bytes of a copy request: device path, separator, local path and the NUL
// (cbData = text length + 1); with a binding, the binding after the NUL.
std::string copyRequestBytes(std::string_view devicePath, std::string_view localPath,
                             const CopyBinding &binding = {});
// The binding carried by a received copy request (all its bytes); unbound
// when it carries none or one not understood.
CopyBinding copyBindingOf(std::string_view receivedBytes);

// The notice "6" naming the iPad now served: code, NUL, 'd', its number.
std::string deviceConnectedBytes(std::uint64_t device);
// The number carried by a received "6"; 0 when it carries none.
std::uint64_t deviceNumberOf(std::string_view receivedBytes);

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
// the codes when it equals one exactly, else nothing.
std::optional<Code> parseMainWindowCode(std::string_view text);

} // namespace channel
