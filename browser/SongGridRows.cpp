/*
 * Supplies the song grid with cell texts, sort numbers and the row picture, looking each song up
 * by key through SongAt. Texts the song already holds are returned as views into it; texts made
 * from numbers are written into the caller's scratch and returned as views of that. A view is
 * therefore good only until the song or the scratch changes.
 */
#include "SongGridRows.h"

#include "core/ByteSize.h"
#include "core/DurationText.h"

namespace {

QStringView ViewOf(const std::u16string &text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
}

QStringView Put(QString &scratch, const std::string &text)
{
    // The converted text must live in scratch: a view of a local string would dangle on return.
    scratch = QString::fromStdString(text);
    return scratch;
}

// "3", or "3/12" when the count is known; empty without a track number.
QStringView TrackText(const TrackDetails &details, QString &scratch)
{
    if (details.TrackNumber == 0)
        return {};
    // Track 3 of 12 becomes "3/12"; with a count of 0 it stays "3".
    scratch = QString::number(details.TrackNumber);
    if (details.TrackCount != 0)
        scratch += u'/' + QString::number(details.TrackCount);
    return scratch;
}

} // namespace

TSongGridRows::TSongGridRows(std::function<std::span<const TSong>()> songs, QPixmap picture)
    : Songs(std::move(songs)), Picture(std::move(picture))
{
}

const TSong *TSongGridRows::SongAt(std::int32_t key) const
{
    const std::span<const TSong> songs = Songs();
    if (key < 0 || static_cast<std::size_t>(key) >= songs.size())
        return nullptr;
    // Points into the library's own storage, so use it at once and don't keep it.
    return &songs[static_cast<std::size_t>(key)];
}

QStringView TSongGridRows::CellText(std::int32_t key, int column, QString &scratch) const
{
    const TSong *song = SongAt(key);
    if (!song)
        return {};
    switch (column) {
    case 1: return ViewOf(song->Title);
    case 2: return ViewOf(song->SizeText);
    case 3: return ViewOf(song->Album);
    case 4: return ViewOf(song->Artist);
    case 5: return ViewOf(song->Genre);
    case 6: return ViewOf(song->FileType);
    case 7: return ViewOf(song->Comment);
    case 8: return ViewOf(song->EQSetting);
    case 9: return ViewOf(song->Composer);
    case 10: return ViewOf(song->Grouping);
    case kSongIdColumn:
        // Unlike the year or track number, an id of 0 is not blanked but shown as "0".
        scratch = QString::number(song->SongId);
        return scratch;
    case kTimeColumn:
        return Put(scratch, core::DurationText(song->Details.DurationMs, core::DurationHours::Separate));
    case kTrackColumn:
        return TrackText(song->Details, scratch);
    case kYearColumn:
        // The assignment yields scratch itself, so the view refers to the caller's string and not
        // to a temporary.
        return song->Details.Year == 0 ? QStringView() : (scratch = QString::number(song->Details.Year));
    case kSizeColumn:
        return song->Details.FileSize == 0 ? QStringView() : Put(scratch, core::FormatSize(song->Details.FileSize));
    default:
        return {};
    }
}

// Sorting on these avoids text order, which would put "10" before "9".
std::uint64_t TSongGridRows::CellNumber(std::int32_t key, int column) const
{
    const TSong *song = SongAt(key);
    if (!song)
        return 0;
    const TrackDetails &details = song->Details;
    switch (column) {
    case kTimeColumn: return details.DurationMs;
    // Widened to 64 bits before the shift, which leaves the low half for the disc. Track 3 on disc
    // 2 gives 3 * 4294967296 + 2 = 12884901890, below track 4 on disc 1.
    case kTrackColumn: return std::uint64_t{details.TrackNumber} << 32 | details.DiscNumber;
    case kYearColumn: return details.Year;
    case kSizeColumn: return details.FileSize;
    default: return 0;
    }
}

QPixmap TSongGridRows::CellPicture(std::int32_t key, int column) const
{
    return column == 0 && SongAt(key) ? Picture : QPixmap();
}
