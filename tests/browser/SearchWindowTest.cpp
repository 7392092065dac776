/*
 * Types search texts into the window's edit field and compares the titles left in the grid, over
 * four songs whose words are spread across title, artist and composer.
 */
#include "LibraryWindow.h"

#include "controls/TSunSafeEdit.h"

#include <QTest>

using namespace testsupport;

namespace {

using Texts = std::vector<std::string>;

SongSpec Credited(std::int32_t id, std::u16string title, std::u16string artist, std::u16string composer)
{
    SongSpec song = Song(id, std::move(title), u"", std::move(artist));
    song.composer = std::move(composer);
    return song;
}

const LibrarySpec kLibrary{
    {
        Credited(1, u"Blue Night", u"Ann Lee", u""),
        Credited(2, u"Night Train", u"Lee Trio", u"Ann Blue"),
        Credited(3, u"Ann's Song", u"Bob", u"Lee"),
        Credited(4, u"night blue", u"", u""),
    },
    {},
};

class Search : public LibraryWindow {
protected:
    // Setting the text alone does not search; the Return key that follows starts it.
    void Type(const QString &text)
    {
        window->Edit1->setText(text);
        QTest::keyClick(window->Edit1, Qt::Key_Return);
    }
};

TEST_F(Search, EnterListsSongsWithEveryWordInOneField)
{
    Load(kLibrary);
    window->ShowStatus(std::string_view("before"));
    // Word order does not matter: song 1 matches by its artist "Ann Lee". Songs 2 and 3 hold both
    // words too, but in different fields.
    Type(u"Lee Ann"_qs);
    EXPECT_EQ(Titles(), Texts{"Blue Night"});
    Type(u"Blue Ann"_qs); // Composer of song 2 holds both; song 1 has them in two fields
    EXPECT_EQ(Titles(), Texts{"Night Train"});
    Type(u"Night "_qs);
    // Case counts, so "night blue" is left out.
    EXPECT_EQ(Titles(), (Texts{"Blue Night", "Night Train"}));
    Type(u"night x"_qs);
    // Without a match the grid keeps one blank data row, hence a single empty title.
    EXPECT_EQ(Titles(), Texts{""});
    EXPECT_EQ(Status(), u"before"_qs);
    EXPECT_EQ(window->Edit1->text(), u"night x"_qs);
}

TEST_F(Search, RefusedTextsAndOtherKeysLeaveTheGridAlone)
{
    Load(kLibrary);
    Type(u"Night"_qs);
    const Texts shown = Titles();
    // One trailing blank was accepted above; two are refused.
    for (const QString &text : {u""_qs, u"   "_qs, u"Blue  "_qs}) {
        Type(text);
        EXPECT_EQ(Titles(), shown) << text.toStdString();
    }
    window->Edit1->setText(u"Lee"_qs);
    QTest::keyClick(window->Edit1, Qt::Key_Tab);
    window->Edit1KeyDown(Qt::Key_Space);
    EXPECT_EQ(Titles(), shown);
}

TEST_F(Search, NothingHappensWithoutALibrary)
{
    Load(kLibrary);
    Detach();
    Type(u"Night"_qs);
    EXPECT_EQ(Titles(), Texts{""});
}

} // namespace
