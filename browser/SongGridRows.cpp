#include "SongGridRows.h"

namespace {

QStringView ViewOf(const std::u16string &text)
{
    return QStringView(text.data(), static_cast<qsizetype>(text.size()));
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
        scratch = QString::number(song->SongId);
        return scratch;
    default:
        return {};
    }
}

QPixmap TSongGridRows::CellPicture(std::int32_t key, int column) const
{
    return column == 0 && SongAt(key) ? Picture : QPixmap();
}
