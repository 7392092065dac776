#include "LibraryDump.h"

#include "TabFields.h"
#include "platform/LocalText.h"

void WriteLibraryDump(const TiPad &ipad, std::ostream &out)
{
    std::string line;
    for (std::int32_t i = 0; i < ipad.GetSongCount(); ++i) {
        const TSong song = ipad.GetSong(i);
        line = std::to_string(song.SongId);
        for (const std::u16string *field : {&song.Title, &song.Location, &song.Album, &song.Artist, &song.Genre,
                                            &song.FileType, &song.Comment, &song.EQSetting, &song.Composer,
                                            &song.Grouping}) {
            line += '\t';
            line += EscapeField(platform::utf16ToLocal(*field));
        }
        line += '\n';
        out << line;
    }
    for (std::int32_t i = 0; i < ipad.GetPlaylistCount(); ++i) {
        const Tplaylist playlist = ipad.GetPlaylist(i);
        line = "PL\t" + EscapeField(playlist.Name) + '\t';
        for (std::size_t j = 0; j < playlist.Items.size(); ++j) {
            if (j > 0)
                line += ',';
            line += std::to_string(playlist.Items[j]);
        }
        line += '\n';
        out << line;
    }
}
