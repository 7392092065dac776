/*
 * Formats a loaded library as lines of tab-separated text. WriteLibraryDump walks the songs and
 * then the playlists, appending fields straight into the string of a BlockWriter, which passes it
 * to the stream in large pieces. Song texts go through AppendField, which escapes them so that a
 * tab or newline in a title can't break the line structure.
 */
#include "LibraryDump.h"

#include "TabFields.h"
#include "library/DeviceTime.h"
#include "platform/LocalText.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

namespace {

// The dump is gathered in blocks of this size and written a block at a time.
constexpr std::size_t kBlock = 1 << 20;

// Collects text and hands it to a stream it doesn't own, which must outlive it. The destructor
// writes the remainder, and copying is ruled out because two copies would write the same text
// twice.
class BlockWriter {
public:
    // The extra 4096 bytes leave room for the line that crosses the limit, so the string seldom
    // has to grow.
    explicit BlockWriter(std::ostream &out) : out_(out) { block_.reserve(kBlock + 4096); }
    ~BlockWriter() { flush(); }
    BlockWriter(const BlockWriter &) = delete;
    BlockWriter &operator=(const BlockWriter &) = delete;

    std::string &block() { return block_; }
    template <typename Integer>
    void number(Integer value)
    {
        // Enough for 32-bit values: "-2147483648" has 11 characters. A wider type would need a
        // larger buffer.
        char digits[12];
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        block_.append(digits, end);
    }
    // Ends a line; writes the block once it is full.
    void endLine()
    {
        block_ += '\n';
        if (block_.size() >= kBlock)
            flush();
    }
    // Empties the block into the stream but doesn't flush the stream itself. A write error stays
    // in the stream's state for the caller to check.
    void flush()
    {
        out_.write(block_.data(), static_cast<std::streamsize>(block_.size()));
        block_.clear();
    }

private:
    std::ostream &out_;
    std::string block_;
};

// Appends a song's text as UTF-8, escaped. Most texts are ASCII, which is
// its own UTF-8: those are narrowed in place, without the conversion's
// temporary string.
void AppendField(std::string &out, std::u16string_view text)
{
    if (!std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
        AppendEscaped(out, platform::utf16ToLocal(text));
        return;
    }
    const std::size_t start = out.size();
    out.resize(start + text.size());
    std::transform(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(start),
                   [](char16_t unit) { return static_cast<char>(unit); });
    // The rare text with a character to escape is redone through the escaper.
    if (NeedsEscaping(std::string_view(out).substr(start))) {
        // A copy of its own, since the escaper appends to out and could move the characters a view
        // would point to.
        const std::string narrowed = out.substr(start);
        out.resize(start);
        AppendEscaped(out, narrowed);
    }
}

void AppendDetails(BlockWriter &writer, const TSong &song)
{
    const TrackDetails &details = song.Details;
    writer.block() += '\t';
    AppendField(writer.block(), song.AlbumArtist);
    writer.block() += details.Compilation ? "\t1" : "\t0";
    for (const std::uint32_t number : {details.TrackNumber, details.TrackCount, details.DiscNumber, details.DiscCount,
                                       details.Year, details.DurationMs, details.FileSize, details.BitRate}) {
        writer.block() += '\t';
        writer.number(number);
    }
    writer.block() += '\t';
    // Without a date the field is empty but its tab stays, so the later columns keep their places.
    if (details.DateAdded != 0)
        writer.block() += DeviceTimeText(details.DateAdded);
    writer.block() += '\t';
    writer.number(details.Rating);
    writer.block() += '\t';
    writer.number(details.PlayCount);
}

} // namespace

std::string DeviceTimeText(std::uint32_t deviceTime)
{
    using namespace std::chrono;
    const sys_seconds time{seconds{library::UnixTimeFromDevice(deviceTime)}};
    // Rounds down, also for times before 1970, so the rest is a time within that day. Unix time
    // 1400000000 is day 16203 and 60800 seconds: 2014-05-13T16:53:20Z.
    const sys_days day = floor<days>(time);
    const year_month_day date{day};
    const hh_mm_ss clock{time - day};
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

void WriteLibraryDump(const TiPad &ipad, std::ostream &out, bool details)
{
    BlockWriter writer(out);
    for (const TSong &song : ipad.GetSongs()) {
        writer.number(song.SongId);
        // The order of this list is the column order that readers of the dump rely on; pointers
        // save copying the strings.
        for (const std::u16string *field : {&song.Title, &song.Location, &song.Album, &song.Artist, &song.Genre,
                                            &song.FileType, &song.Comment, &song.EQSetting, &song.Composer,
                                            &song.Grouping}) {
            writer.block() += '\t';
            AppendField(writer.block(), *field);
        }
        if (details)
            AppendDetails(writer, song);
        writer.endLine();
    }
    for (const Tplaylist &playlist : ipad.GetPlaylists()) {
        // A song line starts with a number, so this first field tells the two kinds of line apart.
        // An empty playlist ends in an empty last field.
        writer.block() += "PL\t";
        AppendEscaped(writer.block(), playlist.Name);
        writer.block() += '\t';
        for (std::size_t j = 0; j < playlist.Items.size(); ++j) {
            if (j > 0)
                writer.block() += ',';
            writer.number(playlist.Items[j]);
        }
        writer.endLine();
    }
}
