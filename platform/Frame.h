#pragma once

// The wire form of one window message. A sender opens one connection per
// message, writes one frame, and reads one reply; the receiver writes the
// reply only after the window procedure returned, then closes.
//
// Frame (integers little-endian, no padding):
//   offset  size  field
//        0     4  magic "CVK1" (bytes 'C' 'V' 'K' '1')
//        4     4  message number
//        8     8  wParam
//       16     8  lParam (WM_COPYDATA: 0; the receiver points lParam at its
//                 own copy-data record)
//       24     8  dwData (WM_COPYDATA only, else 0)
//       32     4  cbData: number of data bytes that follow (WM_COPYDATA and
//                 the application's messages, WM_USER and up; else 0)
//       36     cbData bytes
// A frame is at most 64 KiB in all. Reply: 8 bytes, the procedure's return
// value as a signed 64-bit integer.
//
// A receiver refuses (closes without reply) a frame with another magic, an
// oversized cbData, data on a system message other than WM_COPYDATA, or a connection
// that ends before the frame is whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace platform {

inline constexpr std::uint32_t kFrameMagic = 0x314B5643; // "CVK1" little-endian
inline constexpr std::size_t kFrameHeaderBytes = 36;
inline constexpr std::size_t kMaxFrameBytes = 64 * 1024;
inline constexpr std::size_t kMaxFrameData = kMaxFrameBytes - kFrameHeaderBytes;
inline constexpr std::size_t kReplyBytes = 8;

struct Frame {
    std::uint32_t message = 0;
    std::uint64_t wParam = 0;
    std::uint64_t lParam = 0;
    std::uint64_t dwData = 0;
    std::string data; // WM_COPYDATA bytes or an application message's text; std::string keeps a NUL after them
};

// The bytes of a frame; nothing when it breaks the rules above.
std::optional<std::string> encodeFrame(const Frame &frame);

std::array<char, kReplyBytes> encodeReply(std::int64_t value);
std::int64_t decodeReply(const std::array<char, kReplyBytes> &bytes);

// Takes in the bytes of one frame as they arrive, in any pieces, and never
// asks for more than the frame holds. Not thread-safe.
class FrameReader {
public:
    enum class Status { NeedMore, Complete, Malformed };

    // Room for the next read: as many bytes as the frame still lacks.
    std::span<char> space();
    // Accounts for count bytes just read into space().
    Status commit(std::size_t count);
    Status status() const { return status_; }

    // The frame, once Complete.
    Frame &frame() { return frame_; }

private:
    Status checkHeader();

    std::array<char, kFrameHeaderBytes> header_{};
    std::size_t headerFilled_ = 0;
    std::size_t dataFilled_ = 0;
    Frame frame_;
    Status status_ = Status::NeedMore;
};

} // namespace platform
