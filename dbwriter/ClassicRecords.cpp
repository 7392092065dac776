/*
 * Appends zero-filled space to the caller's buffer and stores the tag and known fields into it, so
 * whatever is not set stays zero. Records are addressed by offset, not by pointer, because growing
 * the buffer may move it. A parent's header goes in first with its total length still zero;
 * finishRecord then measures to the end of the buffer, so it has to run after the children and
 * before the next sibling. Lists differ: they keep a count where the others keep that length.
 */
#include "ClassicRecords.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace dbwriter {

namespace {

constexpr std::size_t kMaxLength = std::numeric_limits<std::int32_t>::max();

std::int32_t checkedLength(std::size_t length)
{
    // 2147483647 still passes; one more would turn negative in the cast.
    if (length > kMaxLength)
        throw std::length_error("database record beyond 2 GiB");
    return static_cast<std::int32_t>(length);
}

// Grows out by count zero bytes and returns where they start.
std::size_t grow(Bytes &out, std::size_t count)
{
    const std::size_t start = out.size();
    out.resize(start + count);
    return start;
}

} // namespace

void putInt32(Bytes &bytes, std::size_t offset, std::int32_t value)
{
    // The first test keeps the subtraction from wrapping. With 10 bytes, offset 6 is the last that
    // fits; 7 leaves 3 and throws.
    if (offset > bytes.size() || bytes.size() - offset < 4)
        throw std::out_of_range("field outside the record");
    // Unsigned, so the shifts also work for negative values: -1 becomes four 0xFF bytes, 0x184
    // becomes 84 01 00 00.
    const auto v = static_cast<std::uint32_t>(value);
    std::uint8_t *at = bytes.data() + offset;
    at[0] = static_cast<std::uint8_t>(v);
    at[1] = static_cast<std::uint8_t>(v >> 8);
    at[2] = static_cast<std::uint8_t>(v >> 16);
    at[3] = static_cast<std::uint8_t>(v >> 24);
}

std::size_t appendRecordHeader(Bytes &out, const char (&tag)[5], std::int32_t headerLength)
{
    // At least 12 bytes, so that the length at 8 lies inside the record even for a shorter
    // headerLength, which is stored as given.
    const std::size_t start = grow(out, static_cast<std::size_t>(std::max(headerLength, 12)));
    std::memcpy(out.data() + start, tag, 4);
    putInt32(out, start + 4, headerLength);
    return start;
}

void finishRecord(Bytes &out, std::size_t start)
{
    putInt32(out, start + 8, checkedLength(out.size() - start));
}

std::size_t appendDatabaseHeader(Bytes &out, std::int32_t sectionCount)
{
    const std::size_t start = appendRecordHeader(out, "mhbd", kDatabaseHeader);
    putInt32(out, start + 12, 1);
    putInt32(out, start + 16, 0x19);
    putInt32(out, start + 20, sectionCount);
    putInt32(out, start + 32, 2);
    return start;
}

std::size_t appendSectionHeader(Bytes &out, std::int32_t type)
{
    const std::size_t start = appendRecordHeader(out, "mhsd", kSectionHeader);
    putInt32(out, start + 12, type);
    return start;
}

void appendTrackList(Bytes &out, std::int32_t trackCount)
{
    // The count takes the place of the total length, so finishRecord on a list would overwrite it.
    putInt32(out, appendRecordHeader(out, "mhlt", kListHeader) + 8, trackCount);
}

void appendPlaylistList(Bytes &out, std::int32_t playlistCount)
{
    putInt32(out, appendRecordHeader(out, "mhlp", kListHeader) + 8, playlistCount);
}

std::size_t appendTrackHeader(Bytes &out, std::int32_t id, std::int32_t objectCount, const TrackDetails &details)
{
    const std::size_t start = appendRecordHeader(out, "mhit", kTrackHeader);
    putInt32(out, start + 12, objectCount);
    putInt32(out, start + 16, id);
    putInt32(out, start + 20, 1);
    // These two bytes are stored without a bounds check and rely on their offsets lying below
    // kTrackHeader.
    out[start + trackfield::kCompilation] = details.Compilation ? 1 : 0;
    out[start + trackfield::kRating] = details.Rating;
    // The record is the last in the buffer here, so a word placed past its header throws instead
    // of reaching other data.
    for (const auto &[offset, field] : trackfield::kWords)
        putInt32(out, start + static_cast<std::size_t>(offset), static_cast<std::int32_t>(details.*field));
    return start;
}

std::size_t appendPlaylistHeader(Bytes &out, std::int32_t objectCount, std::int32_t itemCount, bool master)
{
    const std::size_t start = appendRecordHeader(out, "mhyp", kPlaylistHeader);
    putInt32(out, start + 12, objectCount);
    putInt32(out, start + 16, itemCount);
    putInt32(out, start + 20, master ? 1 : 0);
    return start;
}

void appendPlaylistItem(Bytes &out, std::int32_t trackId, bool withObject)
{
    const std::size_t start = appendRecordHeader(out, "mhip", kItemHeader);
    putInt32(out, start + 12, withObject ? 1 : 0);
    putInt32(out, start + 24, trackId);
    // Finished before the object is appended, so the length stays 76 although item and object
    // together take 120 bytes.
    finishRecord(out, start);
    if (withObject)
        appendPlainObject(out, kPositionObjectType, kPositionObjectLength);
}

void appendStringObject(Bytes &out, std::int32_t type, std::u16string_view text)
{
    const std::int32_t textBytes = checkedLength(text.size() * 2);
    const std::size_t start = grow(out, kStringOffset + static_cast<std::size_t>(textBytes));
    std::memcpy(out.data() + start, "mhod", 4);
    putInt32(out, start + 4, kObjectHeader);
    // Counts the 40 bytes before the text too, so a text that passed the first check can still
    // throw here. Four units give 8 text bytes and a total of 48.
    putInt32(out, start + 8, checkedLength(kStringOffset + static_cast<std::size_t>(textBytes)));
    putInt32(out, start + 12, type);
    putInt32(out, start + 24, 1); // position / encoding: UTF-16
    putInt32(out, start + 28, textBytes);
    std::uint8_t *at = out.data() + start + kStringOffset;
    // UTF-16LE is how a little-endian machine keeps it: one copy.
    if constexpr (std::endian::native == std::endian::little) {
        // An empty view may hold a null pointer, which memcpy must not be given.
        if (textBytes > 0)
            std::memcpy(at, text.data(), static_cast<std::size_t>(textBytes));
    } else {
        // Low byte first: 0x20AC is written as AC 20.
        for (const char16_t unit : text) {
            *at++ = static_cast<std::uint8_t>(unit & 0xFF);
            *at++ = static_cast<std::uint8_t>(unit >> 8);
        }
    }
}

void appendPlainObject(Bytes &out, std::int32_t type, std::int32_t totalLength)
{
    // Room for the whole header even if totalLength is smaller, so the fields below fit.
    const std::size_t start = grow(out, static_cast<std::size_t>(std::max(totalLength, kObjectHeader)));
    std::memcpy(out.data() + start, "mhod", 4);
    putInt32(out, start + 4, kObjectHeader);
    putInt32(out, start + 8, totalLength);
    putInt32(out, start + 12, type);
}

} // namespace dbwriter
