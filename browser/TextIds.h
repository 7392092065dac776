#pragma once

// The translatable texts of the windows: the id (line number of the
// language file) and the English default of each.
struct LngText {
    int id;
    const char *english;
};

namespace text {

inline constexpr LngText File{0, "File"};
inline constexpr LngText Copy{1, "Copy"};
inline constexpr LngText WaitingForIPad{3, "Waiting For iPad"};
inline constexpr LngText Stop{4, "Stop"};
inline constexpr LngText SelectAll{5, "Select All"};
inline constexpr LngText InvertSelect{6, "Invert Select"};
inline constexpr LngText ClearSelect{7, "Clear Select"};
inline constexpr LngText CheckUpdate{10, "Check Update"};
inline constexpr LngText Help{11, "Help"};
inline constexpr LngText Ok{13, "Ok"};
inline constexpr LngText Close{14, "Close"};
inline constexpr LngText RemindMeLater{20, "Remind Me Later"};
inline constexpr LngText Copying{28, "Copying"};
inline constexpr LngText Of{29, "of"};
inline constexpr LngText Files{30, "files"};
inline constexpr LngText IPadConnected{31, "iPad connected, reading data..."};
inline constexpr LngText LostIPadConnection{32, "Lost iPad Connection"};
inline constexpr LngText CopyFinished{33, "Copy Finished"};
inline constexpr LngText CopyTerminated{34, "Copy Terminated"};
inline constexpr LngText OpenDirectory{37, "Open Directory"};
inline constexpr LngText Artist{49, "Artist"};
inline constexpr LngText Album{50, "Album"};
inline constexpr LngText Playlist{51, "Playlist"};
inline constexpr LngText FileType{52, "File Type"};
inline constexpr LngText FilesFound{53, "files found in your iPad."};
inline constexpr LngText NoSongSelected{56, "You had not select any song to transfer. Please click on songs to select."};
inline constexpr LngText Title{64, "Title"};
inline constexpr LngText FileSize{65, "File Size"};
inline constexpr LngText Genre{66, "Genre"};
inline constexpr LngText Filetype{67, "Filetype"};
inline constexpr LngText Comment{68, "Comment"};
inline constexpr LngText EQSetting{69, "EQSetting"};
inline constexpr LngText Composer{70, "Composer"};
inline constexpr LngText Grouping{71, "Grouping"};
// Texts of this port; %1, %2 and %3 stand for what the text names.
inline constexpr LngText StoppingCopy{80, "Stopping the copy..."};
inline constexpr LngText CopyFinishedWithFailures{81, "Copy Finished: %1 of %2 copied, %3 failed"};
inline constexpr LngText CannotCopyInto{82, "Cannot copy into %1: %2"};
inline constexpr LngText LibraryUnreadable{83, "The iPad's library could not be read."};
inline constexpr LngText CannotSaveLibrary{84, "Cannot save the iPad's library: %1"};
inline constexpr LngText CannotSaveSettings{85, "Your settings cannot be saved in %1: %2"};
// The figures beneath the progress bar: songs or sizes done of all, time left.
inline constexpr LngText ProgressOf{90, "%1 of %2"};
inline constexpr LngText ProgressTimeLeft{91, "%1 left"};
inline constexpr LngText CannotOpenFolder{86, "No program could open the folder; please open it yourself:\n%1"};
inline constexpr LngText CannotOpenHelp{87, "No program could open the help page; please open it yourself:\n%1"};
inline constexpr LngText CopyingInto{88, "into %1"};
// The end of a run that found songs already copied: each count apart.
inline constexpr LngText CopyFinishedWithSongsThere{93, "Copy Finished: %1 copied, %2 already there"};
inline constexpr LngText CopyFinishedWithFailuresAndSongsThere{94, "Copy Finished: %1 copied, %2 failed, %3 already there"};
inline constexpr LngText PlaylistsNotWritten{95, "These playlists could not be written:\n%1"};
// The detail columns of the song grid, and their items in the header's menu.
inline constexpr LngText TimeHeading{100, "Time"};
inline constexpr LngText TrackHeading{101, "Track"};
inline constexpr LngText YearHeading{102, "Year"};
inline constexpr LngText SizeHeading{103, "Size"};
// The copy options: the menu item, the dialog's title, its choices and buttons.
inline constexpr LngText CopyOptions{110, "Copy Options..."};
inline constexpr LngText CopyOptionsTitle{111, "Copy Options"};
inline constexpr LngText NameCopiedSongs{112, "Name copied songs"};
inline constexpr LngText ByTitleInOneFolder{113, "By title, all in one folder"};
inline constexpr LngText InArtistAlbumFolders{114, "In Artist and Album folders"};
inline constexpr LngText SkipCopiedSongs{115, "Skip songs already copied"};
inline constexpr LngText WritePlaylists{116, "Write playlists"};
inline constexpr LngText Example{117, "Example:"};
inline constexpr LngText Cancel{118, "Cancel"};

} // namespace text
