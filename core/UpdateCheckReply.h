#pragma once

// What an answer of the update service asks for. The body is 8-bit text
// split into lines (a line ends at CR, LF or CR LF; a break after the last
// line adds no line; a NUL ends the text). Only an answer of six lines or
// more counts. Pure functions; safe on any thread.

#include <optional>
#include <string>
#include <string_view>

namespace core {

struct UpdateReplyLines {
    bool newVersion = false;   // line 0 is exactly "1": offer the download in the notice panel
    bool required = false;     // line 1 is exactly "1": the update is required, the program closes
    std::string linkCaption;   // line 2: caption of the link label
    std::string linkAddress;   // line 3: address behind the link label
    std::string noticeText;    // line 4: text of the notice panel
    std::string noticeAddress; // line 5: address opened from the notice panel
};

// The reply's meaning; nothing for a body of five lines or fewer.
std::optional<UpdateReplyLines> ParseUpdateReply(std::string_view body);

// Whether an address that came from the service may be handed to the desktop
// to open: only an absolute http or https URL with a host. Anything else (a
// local file, a bare path, a program, another scheme) could make the desktop
// run something on the user's machine.
bool IsWebAddress(std::string_view address);

} // namespace core
