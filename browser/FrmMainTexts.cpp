// The interface texts of TFormMain: the language file and the captions.
#include "FrmMain.h"

#include <QAction>

#include <filesystem>
#include <tuple>

#include "FrmReport.h"
#include "controls/TCVKButton.h"
#include "controls/TCVKButtonList.h"
#include "controls/TsPanel.h"

namespace {

// Chooses the language file and puts its texts on the window's controls. LoadLngFile has to run
// before ApplyLngTexts, whose GetLngText calls supply the captions. The setCaption helpers, one
// for menu actions and one for controls with their own setCaption, skip null pointers, so
// ApplyLngTexts can run before every control is made.
void setCaption(QAction *item, const LngText &entry)
{
    if (item)
        item->setText(GetLngText(entry));
}

template <class Control>
void setCaption(Control *control, const LngText &entry)
{
    if (control)
        control->setCaption(GetLngText(entry));
}

} // namespace

void TFormMain::LoadLngFile()
{
    // A translation the user dropped into the data folder wins.
    const std::string name = LangCode + ".lng";
    // With an error code is_regular_file does not throw; a failed lookup counts as no own file,
    // and ProgramDir is used.
    std::error_code missing;
    const bool own = !SettingsDir.empty() && SettingsDir != ProgramDir &&
                     std::filesystem::is_regular_file(SettingsDir + name, missing);
    // The name is appended directly, so both folders must end in a separator.
    Texts->LoadLngFile((own ? SettingsDir : ProgramDir) + name);
}

void TFormMain::ApplyLngTexts()
{
    setCaption(PanelSelect, text::File);
    setCaption(ButtonCopy, text::Copy);
    // Replaces whatever the status line shows, so a later call would also wipe a song count.
    ShowStatus(GetLngText(text::WaitingForIPad));
    setCaption(CopyoutSong, text::Copy);
    setCaption(StopCopyOut, text::Stop);
    setCaption(SelectAllSong, text::SelectAll);
    setCaption(InvertSelectSong, text::InvertSelect);
    setCaption(ClearSelectSong, text::ClearSelect);
    setCaption(CopyOptions1, text::CopyOptions);
    setCaption(CheckUpdate1, text::CheckUpdate);
    setCaption(Help1, text::Help);
    // Relies on SongColumnItems having the order of kColumns, as CreateSongGridControls fills it.
    for (std::size_t n = 0; n < SongColumnItems.size(); ++n)
        setCaption(SongColumnItems[n], TSongGridColumns::kColumns[n].heading);
    for (const auto &[selectAll, invertSelect, clearSelect] :
         {std::tuple{SelectAllArtist, InvertSelectArtist, ClearSelectArtist},
          std::tuple{SelectAllAlbum, InvertSelectAlbum, ClearSelectAlbum},
          std::tuple{SelectAllFileType, InvertSelectFileType, ClearSelectFileType},
          std::tuple{SelectAllPlaylist, InvertSelectPlaylist, ClearSelectPlaylist}}) {
        setCaption(selectAll, text::SelectAll);
        setCaption(invertSelect, text::InvertSelect);
        setCaption(clearSelect, text::ClearSelect);
    }
    setCaption(TabArtist, text::Artist);
    setCaption(TabAlbum, text::Album);
    setCaption(TabPlaylist, text::Playlist);
    setCaption(TabFileType, text::FileType);
    ApplyAccessibleNames();
    // The report is made before the language file is loaded.
    if (FormReport)
        FormReport->ApplyLngTexts();
}
