#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "core/CopySettings.h"
#include "library/iPadcomponent.h"

class ElidedLabel;
class QCheckBox;
class QDialogButtonBox;
class QRadioButton;

// The "Copy Options..." dialog: how copied songs are named (by title in one
// folder, or in artist and album folders), whether songs already copied are
// skipped and whether playlists are written. An example path shows where
// one song would go under the chosen layout. Switching the layout sets the
// skip box to that layout's default.
//
// It changes nothing by itself: the owner reads settings() once it was
// accepted. Threading: UI thread only. Ownership: owns its controls and a
// copy of the example song.
class CopyOptionsDialog : public QDialog {
    Q_OBJECT
public:
    // settings: what the dialog starts from. The example is exampleSong with
    // its title as the grid shows it, placed in folder (the folder a copy
    // would go to).
    CopyOptionsDialog(const core::TCopySettings &settings, TSong exampleSong, std::string exampleTitle,
                      QString folder, QWidget *parent = nullptr);

    // The choice as the controls show it.
    core::TCopySettings settings() const;
    // The whole example path of the chosen layout (the label may show it elided).
    QString examplePath() const;

    // A song to show the layouts with when there is no library: "Title" by
    // "Artist" on "Album", track 1, an ".mp3".
    static TSong MadeUpExample();

    QRadioButton *ByTitle = nullptr;
    QRadioButton *InArtistAlbumFolders = nullptr;
    QCheckBox *SkipExisting = nullptr;
    QCheckBox *WritePlaylists = nullptr;
    ElidedLabel *Example = nullptr;
    QDialogButtonBox *Buttons = nullptr;

private:
    core::TCopyLayout ChosenLayout() const;
    void LayoutSwitched();
    void ShowExample();

    TSong ExampleSong;
    std::string ExampleTitle;
    QString Folder;
};
