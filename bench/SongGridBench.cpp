// The song grid of the real main window with 100,000 songs, offscreen: each
// refill, the category lists, Select All with its summary and a sort by
// Title, against filling a QTableWidget with one item per cell for the same
// songs in the same run. Then the road from message "7" of a 50,000-song
// library to the status line that counts its songs.
#include "BenchSupport.h"
#include "browser/DialogHooks.h"
#include "browser/FrmMain.h"
#include "controls/TITunesStringGrid.h"
#include "support/TempFolder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTableWidget>

#include <cstdio>
#include <random>

using namespace benchsupport;
using namespace testsupport;

namespace {

constexpr int kSongs = 100'000;
constexpr int kRuns = 5;

// Stays invalid until main starts it for the message "7" run, and Diagnostics drops whatever comes
// before that.
QElapsedTimer gClock;
// Milliseconds on gClock at the first matching status message; -1 means none has come.
qint64 gStatusAt = -1;
QString gWaitedStatus;

// Diagnostics lines, stamped; notes when the awaited status text appears.
void Diagnostics(QtMsgType, const QMessageLogContext &context, const QString &message)
{
    if (!gClock.isValid())
        return;
    std::printf("  %6lld ms  %s: %s\n", gClock.elapsed(), context.category, qPrintable(message));
    // Only the first match counts, as a later one finds gStatusAt already set.
    if (gStatusAt < 0 && QLatin1StringView(context.category) == QLatin1StringView("corvisk.status") &&
        message.startsWith(gWaitedStatus))
        gStatusAt = gClock.elapsed();
}

// The baseline: a QTableWidget with one item per cell of the same columns.
double FillTableWidget(const TiPad &ipad)
{
    const std::span<const TSong> songs = ipad.GetSongs();
    // The table is created and destroyed inside the measured lambda, so its teardown belongs to
    // the baseline too.
    return BestOf(1, [&] {
        QTableWidget table(0, 12);
        table.setRowCount(static_cast<int>(songs.size()));
        int row = 0;
        for (const TSong &song : songs) {
            const std::u16string *fields[] = {&song.Title,   &song.SizeText, &song.Album,     &song.Artist,
                                              &song.Genre,   &song.FileType, &song.Comment,   &song.EQSetting,
                                              &song.Composer, &song.Grouping};
            // Column 0 gets no item: the ten texts go to columns 1 to 10 and the song id to 11.
            // The table owns the items and deletes them.
            for (int column = 0; column < 10; ++column)
                table.setItem(row, column + 1, new QTableWidgetItem(QString::fromStdU16String(*fields[column])));
            table.setItem(row, 11, new QTableWidgetItem(QString::number(song.SongId)));
            ++row;
        }
    });
}

// With a baseline of 2000 ms, a step of 10 ms prints as 200x.
void Report(const char *what, double ms, double baseline)
{
    std::printf("%-44s %8.1f ms   %6.0fx faster than the baseline\n", what, ms, baseline / ms);
}

} // namespace

int main(int argc, char **argv)
{
    // Must come before the QApplication, whose constructor picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    DialogHooks::arm();

    TempFolder folder;
    const LibrarySpec library = MakeBenchLibrary(kSongs, 20);
    writeFile((folder / "idba.ant").string(), plainDatabase(library));

    TFormMainOptions options;
    options.programDir = folder.withSeparator();
    TFormMain window(options);
    window.show();
    QCoreApplication::processEvents();
    window.iPad->SetDataFolder(folder.withSeparator());
    window.DatabaseCopied(false);
    TITunesStringGrid *grid = window.AdvStringGridSong;
    std::printf("library: %d songs, %d playlists; grid rows %d\n", window.iPad->GetSongCount(),
                window.iPad->GetPlaylistCount(), grid->RowCount() - 1);

    const double baseline = FillTableWidget(*window.iPad);
    std::printf("%-44s %8.1f ms\n", "baseline: QTableWidget, one item per cell", baseline);

    std::vector<std::string> albums = window.iPad->GetAlbums();
    // Keeps the first 50 names; a shorter list would be padded with empty strings.
    albums.resize(50);
    std::vector<std::string> playlistIds;
    // The fixed seed gives the same songs in every run of the program. Ids are drawn with
    // replacement, so a few of the 5,000 may repeat.
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i)
        playlistIds.push_back(std::to_string(library.songs[random() % library.songs.size()].id));
    const std::vector<std::string> search{"title Remastered"};

    const auto refill = [&](const char *what, TSongFilterKind kind, const std::vector<std::string> &list) {
        // The label is built after the runs, so its row count is that of the refill just measured.
        const double ms = BestOf(kRuns, [&] { window.DisPlaySongs(kind, list); });
        char label[80];
        std::snprintf(label, sizeof label, "%s (%d rows)", what, grid->RowCount() - 1);
        Report(label, ms, baseline);
    };
    refill("DisPlaySongs sfAll", sfAll, {});
    refill("DisPlaySongs sfAlbums, 50 albums", sfAlbums, albums);
    refill("DisPlaySongs sfSongIds, 5,000 ids", sfSongIds, playlistIds);
    refill("DisPlaySongs sfSearch, two words", sfSearch, search);
    Report("DisPlayOther (four lists)", BestOf(kRuns, [&] { window.DisPlayOther(); }), baseline);

    // The search above left only its matches in the grid; the steps below need all songs back.
    window.DisPlaySongs(sfAll);
    // repaint() paints before it returns, whereas update() would only queue the painting and leave
    // it out of the time.
    Report("grid repaint after a refill",
           BestOf(kRuns, [&] { grid->viewport()->repaint(); }), baseline);
    // Clearing first makes each run mark the rows from nothing; the clearing is part of the
    // figure.
    Report("Select All + ShowSelectionSummary", BestOf(kRuns, [&] {
               window.ClearSelectSongClick();
               window.SelectAllSongClick();
           }),
           baseline);
    // Each run refills the grid outside the measured lambda, so no run is handed rows that the one
    // before already sorted. That is why the loop stands here, with BestOf(1) inside it.
    double sort = 1e300;
    for (int run = 0; run < 3; ++run) {
        window.DisPlaySongs(sfAll);
        sort = std::min(sort, BestOf(1, [&] { grid->SortByColumn(1, Qt::AscendingOrder); }));
    }
    Report("sort by Title (100,000 rows)", sort, baseline);
    window.SelectAllSongClick();
    // The last run above left the rows ascending by this column, so descending order makes this
    // sort move them.
    Report("sort by Title, every row marked", BestOf(1, [&] { grid->SortByColumn(1, Qt::DescendingOrder); }),
           baseline);

    // Message "7" of a 50,000-song library, as the receiver handles it.
    writeFile((folder / "icdba.ant").string(), compress(plainDatabase(MakeBenchLibrary(50'000, 20))));
    QLoggingCategory::setFilterRules(QStringLiteral("corvisk.*=true"));
    qInstallMessageHandler(Diagnostics);
    // The trailing space keeps a longer number, such as 500001, from matching.
    gWaitedStatus = QStringLiteral("50000 ");
    std::printf("message \"7\", 50,000 songs:\n");
    // Started only now, so building, compressing and writing the library are not counted.
    gClock.start();
    window.DatabaseCopied(true);
    const qint64 done = gClock.elapsed();
    // Only status lines logged during the DatabaseCopied call can set gStatusAt; without a match
    // the line below prints -1.
    qInstallMessageHandler(nullptr);
    std::printf("\"7\" to the status line counting the songs: %lld ms (lists filled after %lld ms)\n", gStatusAt,
                done);
    return 0;
}
