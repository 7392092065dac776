// The song grid of TFormMain and its menu. (Filled in by the song grid's work.)
#include "FrmMain.h"

void TFormMain::CreateSongGridControls() {}

void TFormMain::DisPlaySongsInit() {}

void TFormMain::DisPlaySongs(TSongFilterKind kind, const QStringList &)
{
    if (kind == sfAll && iPad && iPad->GetSongCount() > 0)
        ShowStatus(QString::number(iPad->GetSongCount()) + QLatin1Char(' ') + GetLngText(text::FilesFound));
}

int TFormMain::SongGridColumnWidth(int column) const
{
    return column < SavedColWidths.size() ? SavedColWidths[column].toInt() : 80;
}
