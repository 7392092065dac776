#pragma once

#include <cstdint>

// Message numbers the main window takes besides the channel's WM_COPYDATA.
// They are accepted from any sender of this user.
namespace mainwindow {

inline constexpr std::uint32_t kSetProgressPosition = 0x0406; // wParam: position
inline constexpr std::uint32_t kSetProgressMax = 0x0408;      // wParam: maximum
inline constexpr std::uint32_t kShowStatusText = 0x0412;      // the text travels with the message
inline constexpr std::uint32_t kUpdateReply = 0x0500;         // the update check's reply
inline constexpr std::uint32_t kBringToFront = 0x0501;        // a second start: show yourself; answered 1

} // namespace mainwindow
