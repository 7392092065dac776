/*
 * Keeps the current choice in the controls themselves: the constructor loads the given settings
 * into them, and the getters read them back, so no second copy can fall out of step. Construction
 * builds the controls, sets their states, draws the first example and only then listens for a
 * layout switch. From then on a switch resets the skip box and redraws the example.
 */
#include "CopyOptionsDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <utility>

#include "LngTexts.h"
#include "controls/ElidedLabel.h"
#include "core/CopyLayout.h"
#include "core/CopyNaming.h"

namespace {

// Wide enough for a usual example path in full.
constexpr int kMinimumWidth = 460;

} // namespace

CopyOptionsDialog::CopyOptionsDialog(const core::TCopySettings &settings, TSong exampleSong,
                                     std::string exampleTitle, QString folder, QWidget *parent)
    : QDialog(parent), ExampleSong(std::move(exampleSong)), ExampleTitle(std::move(exampleTitle)),
      Folder(std::move(folder))
{
    setWindowTitle(GetLngText(text::CopyOptionsTitle));

    auto *naming = new QGroupBox(GetLngText(text::NameCopiedSongs), this);
    // Both radio buttons have the group box as parent, which makes them exclusive: checking one
    // unchecks the other.
    ByTitle = new QRadioButton(GetLngText(text::ByTitleInOneFolder), naming);
    InArtistAlbumFolders = new QRadioButton(GetLngText(text::InArtistAlbumFolders), naming);
    auto *namingLayout = new QVBoxLayout(naming);
    namingLayout->addWidget(ByTitle);
    namingLayout->addWidget(InArtistAlbumFolders);

    SkipExisting = new QCheckBox(GetLngText(text::SkipCopiedSongs), this);
    WritePlaylists = new QCheckBox(GetLngText(text::WritePlaylists), this);

    auto *exampleCaption = new QLabel(GetLngText(text::Example), this);
    Example = new ElidedLabel(this);
    Example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Example->setContentsMargins(12, 0, 0, 0);

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->button(QDialogButtonBox::Ok)->setText(GetLngText(text::Ok));
    Buttons->button(QDialogButtonBox::Cancel)->setText(GetLngText(text::Cancel));
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(naming);
    layout->addWidget(SkipExisting);
    layout->addWidget(WritePlaylists);
    layout->addSpacing(6);
    layout->addWidget(exampleCaption);
    layout->addWidget(Example);
    layout->addSpacing(6);
    // Takes up extra height when the dialog is enlarged, so the buttons stay at the bottom.
    layout->addStretch(1);
    layout->addWidget(Buttons);
    setMinimumWidth(kMinimumWidth);

    const bool inFolders = settings.Layout == core::TCopyLayout::ArtistAlbum;
    // One of the two is checked here whichever layout is given. This has to come before
    // ShowExample(), which reads the layout from the buttons.
    ByTitle->setChecked(!inFolders);
    InArtistAlbumFolders->setChecked(inFolders);
    SkipExisting->setChecked(settings.SkipExisting);
    WritePlaylists->setChecked(settings.WritePlaylists);
    ShowExample();
    // Connected only now: the settings above are the user's, not a switch.
    // One of the two buttons toggles at every switch.
    connect(InArtistAlbumFolders, &QRadioButton::toggled, this, &CopyOptionsDialog::LayoutSwitched);
}

core::TCopySettings CopyOptionsDialog::settings() const
{
    // Filled by position, so the order must match the members of TCopySettings.
    return {ChosenLayout(), SkipExisting->isChecked(), WritePlaylists->isChecked()};
}

QString CopyOptionsDialog::examplePath() const
{
    return Example->fullText();
}

TSong CopyOptionsDialog::MadeUpExample()
{
    TSong song;
    song.Title = u"Title";
    song.Artist = u"Artist";
    song.Album = u"Album";
    song.Location = u":iTunes_Control:Music:F00:EXAMPLE.mp3";
    song.Details.TrackNumber = 1;
    return song;
}

core::TCopyLayout CopyOptionsDialog::ChosenLayout() const
{
    // Asks one button only; anything but a checked folder button counts as the title layout.
    return InArtistAlbumFolders->isChecked() ? core::TCopyLayout::ArtistAlbum : core::TCopyLayout::Title;
}

void CopyOptionsDialog::LayoutSwitched()
{
    // Overwrites a tick the user set by hand, while WritePlaylists keeps its state. The button
    // already has its new state when toggled arrives, so ChosenLayout() gives the layout switched
    // to.
    SkipExisting->setChecked(core::SkipExistingByDefault(ChosenLayout()));
    ShowExample();
}

void CopyOptionsDialog::ShowExample()
{
    Example->setFullText(QString::fromStdString(core::PathInFolder(
        Folder.toStdString(), core::SongRelativePath(ExampleSong, ExampleTitle, ChosenLayout()))));
}
