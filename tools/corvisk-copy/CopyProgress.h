#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "core/CopyRun.h"

// The progress of a run on stderr. On a terminal one line, redrawn in place
// (song number, total, title and the figures the session measured);
// elsewhere one line per song when it is answered.
// Threading: the run's thread. Does not own the stream.
class TCopyProgress {
public:
    TCopyProgress(std::FILE *stream, bool terminal);
    ~TCopyProgress();
    TCopyProgress(const TCopyProgress &) = delete;
    TCopyProgress &operator=(const TCopyProgress &) = delete;

    void SongRequested(int index, int count, const std::string &title);
    // result: what became of the song, in words (its bytes for a copied one).
    void SongAnswered(int index, int count, const std::string &title, core::TCopyOutcome outcome,
                      const std::string &result);
    // Redraws the terminal line with these figures of the song being copied;
    // nothing elsewhere.
    void Tick(std::string_view figures);
    // Writes the lines held back and clears the terminal line, so that what
    // follows starts on a clean line.
    void Clear();

    bool IsTerminal() const { return OnTerminal; }

private:
    std::string Line(int index, std::string_view title, std::string_view tail) const;
    void Draw(const std::string &line);
    void WritePending();

    std::FILE *Stream;
    bool OnTerminal;
    bool Drawn = false;
    int Index = -1;
    int Count = 0;
    int LastAnswered = -1;
    std::string Title;
    // Lines of songs found already there, written with the next line that
    // waits on the connector: a library found whole is one write, not one
    // per song.
    std::string Pending;
};
