/*
 * Packs a window message into one contiguous byte string and rebuilds it on the other side, with
 * the same size and data rules checked in both directions. A reader alternates space() and
 * commit(): the first 36 bytes fill header_, checkHeader() then sizes frame_.data, and the
 * remaining bytes land there directly. Once status_ leaves NeedMore, space() is empty.
 */
#include "Frame.h"

#include "WindowMessages.h"

namespace platform {

namespace {

template <typename T> void put(std::string &out, T value)
{
    // Shifting makes the byte order independent of the host: 0x314B5643 goes out as 43 56 4B 31.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

template <typename T> T get(const char *in)
{
    std::uint64_t value = 0;
    // Without the cast through unsigned char, a byte such as 0x80 could be sign-extended and set
    // all the higher bits.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
    return static_cast<T>(value);
}

} // namespace

std::optional<std::string> encodeFrame(const Frame &frame)
{
    if (frame.data.size() > kMaxFrameData || (!mayCarryData(frame.message) && !frame.data.empty()))
        return std::nullopt;
    std::string bytes;
    bytes.reserve(kFrameHeaderBytes + frame.data.size());
    put<std::uint32_t>(bytes, kFrameMagic);
    put<std::uint32_t>(bytes, frame.message);
    put<std::uint64_t>(bytes, frame.wParam);
    put<std::uint64_t>(bytes, frame.lParam);
    put<std::uint64_t>(bytes, frame.dwData);
    put<std::uint32_t>(bytes, static_cast<std::uint32_t>(frame.data.size()));
    bytes += frame.data;
    return bytes;
}

std::array<char, kReplyBytes> encodeReply(std::int64_t value)
{
    std::string bytes;
    // The unsigned cast keeps the bit pattern, so -1 travels as eight FF bytes and decodeReply()
    // gets -1 back.
    put<std::uint64_t>(bytes, static_cast<std::uint64_t>(value));
    std::array<char, kReplyBytes> reply{};
    bytes.copy(reply.data(), reply.size());
    return reply;
}

std::int64_t decodeReply(const std::array<char, kReplyBytes> &bytes)
{
    return static_cast<std::int64_t>(get<std::uint64_t>(bytes.data()));
}

std::span<char> FrameReader::space()
{
    if (status_ != Status::NeedMore)
        return {};
    if (headerFilled_ < kFrameHeaderBytes)
        return {header_.data() + headerFilled_, kFrameHeaderBytes - headerFilled_};
    return {frame_.data.data() + dataFilled_, frame_.data.size() - dataFilled_};
}

FrameReader::Status FrameReader::commit(std::size_t count)
{
    // Any commit after Complete, even of 0 bytes, turns the frame Malformed.
    if (status_ != Status::NeedMore || count > space().size())
        return status_ = Status::Malformed;
    if (headerFilled_ < kFrameHeaderBytes) {
        headerFilled_ += count;
        if (headerFilled_ == kFrameHeaderBytes)
            return status_ = checkHeader();
        return status_;
    }
    dataFilled_ += count;
    if (dataFilled_ == frame_.data.size())
        status_ = Status::Complete;
    return status_;
}

FrameReader::Status FrameReader::checkHeader()
{
    const char *h = header_.data();
    if (get<std::uint32_t>(h) != kFrameMagic)
        return Status::Malformed;
    frame_.message = get<std::uint32_t>(h + 4);
    frame_.wParam = get<std::uint64_t>(h + 8);
    frame_.lParam = get<std::uint64_t>(h + 16);
    frame_.dwData = get<std::uint64_t>(h + 24);
    const auto dataBytes = get<std::uint32_t>(h + 32);
    // Checked before the allocation below, so a false length cannot claim more than 65500 bytes.
    if (dataBytes > kMaxFrameData || (!mayCarryData(frame_.message) && dataBytes != 0))
        return Status::Malformed;
    // Sized in full now because space() and commit() measure what is missing by this size.
    frame_.data.assign(dataBytes, '\0');
    return dataBytes == 0 ? Status::Complete : Status::NeedMore;
}

} // namespace platform
