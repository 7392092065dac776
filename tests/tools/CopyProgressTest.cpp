/*
 * Checks the exact text that TCopyProgress writes for a terminal and for a plain stream. Each test
 * gives it a std::tmpfile, reports songs to it as a run would, and reads the file back through
 * Written. With the second constructor argument true, ticks redraw one line in place; with false,
 * answered songs come out as lines of their own.
 */
#include "CopyProgress.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>


namespace {

// What the progress has written to its stream so far.
std::string Written(std::FILE *stream)
{
    std::fflush(stream);
    // ftell gives the length only because the stream stands at its end. Reading that many bytes
    // leaves it there again, so the progress can write on and a later call returns the whole text,
    // earlier part included.
    std::string text(static_cast<std::size_t>(std::ftell(stream)), '\0');
    std::rewind(stream);
    text.resize(std::fread(text.data(), 1, text.size(), stream));
    return text;
}

TEST(CopyProgress, TerminalLineShowsTheFiguresOfTheCopyUnderWayInPlace)
{
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TCopyProgress progress(stream, true);
    progress.SongRequested(0, 3, "One");
    progress.Tick("5.0 kB at 1.0 kB/s");
    progress.Tick("6.0 kB at 1.2 kB/s");
    const std::string shown = Written(stream);
    std::fclose(stream);

    // SongRequested alone draws nothing here; each Tick returns to the line's start, erases it and
    // writes it whole.
    EXPECT_EQ(shown, "\r\033[K[1/3] One: 5.0 kB at 1.0 kB/s\r\033[K[1/3] One: 6.0 kB at 1.2 kB/s");
}

TEST(CopyProgress, ATitleFromTheDeviceIsShownNotObeyed)
{
    for (const bool terminal : {true, false}) {
        std::FILE *stream = std::tmpfile();
        ASSERT_NE(stream, nullptr);
        TCopyProgress progress(stream, terminal);
        // Clears the screen and sets the window title, in a terminal that obeys.
        const std::string title = "Song\x1b[2J\x1b]0;owned\x07\n";
        progress.SongRequested(0, 1, title);
        progress.Tick("starting");
        progress.SongAnswered(0, 1, title, core::TCopyOutcome::Failed, "Copy Failed");
        const std::string shown = Written(stream);
        std::fclose(stream);

        EXPECT_NE(shown.find("Song\\x1b[2J\\x1b]0;owned\\x07\\n"), std::string::npos) << terminal;
        // The line's own redraw is the only control sequence left.
        std::string rest = shown;
        // Four characters go each time: the carriage return, the escape, "[" and "K".
        for (std::size_t at; (at = rest.find("\r\033[K")) != std::string::npos;)
            rest.erase(at, 4);
        // Without the cast, bytes from 0x80 up would be negative where char is signed and count as
        // control characters.
        EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; }),
                  0)
            << terminal;
    }
}

TEST(CopyProgress, LinesOfSongsFoundThereComeOutInOrderBeforeTheRunWaitsAgain)
{
    std::FILE *stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    TCopyProgress progress(stream, false);
    progress.SongAnswered(0, 4, "One", core::TCopyOutcome::AlreadyThere, "Already There");
    progress.SongAnswered(1, 4, "Two", core::TCopyOutcome::AlreadyThere, "Already There");
    // The run now waits on the connector for song three: what was found must show.
    progress.SongRequested(2, 4, "Three");
    const std::string beforeTheCopy = Written(stream);
    progress.SongAnswered(2, 4, "Three", core::TCopyOutcome::Failed, "Copy Failed");
    progress.SongAnswered(3, 4, "Four", core::TCopyOutcome::AlreadyThere, "Already There");
    // No SongRequested follows song four to bring its line out, so Clear() comes before the last
    // reading.
    progress.Clear();
    const std::string all = Written(stream);
    std::fclose(stream);

    EXPECT_EQ(beforeTheCopy, "[1/4] One: Already There\n[2/4] Two: Already There\n");
    EXPECT_EQ(all, beforeTheCopy + "[3/4] Three: Copy Failed\n[4/4] Four: Already There\n");
}

} // namespace
