#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "core/CopyRun.h"
#include "core/WrittenBytes.h"

// The progress of a run on stderr. On a terminal one line, redrawn in place
// (song number, total, title, bytes so far and bytes per second); elsewhere
// one line per song when it is answered. The rate is read from the size of
// the file the connector is writing.
// Threading: the run's thread. Does not own the stream.
class TCopyProgress {
public:
    TCopyProgress(std::FILE *stream, bool terminal);
    ~TCopyProgress();
    TCopyProgress(const TCopyProgress &) = delete;
    TCopyProgress &operator=(const TCopyProgress &) = delete;

    void SongRequested(int index, int count, const std::string &title, const std::string &targetPath);
    // result: the target path of a copied song, else the outcome text.
    void SongAnswered(int index, int count, const std::string &title, core::TCopyOutcome outcome,
                      const std::string &result);
    // Redraws the terminal line with the current rate; nothing elsewhere.
    void Tick();
    // Writes the lines held back and clears the terminal line, so that what
    // follows starts on a clean line.
    void Clear();

    bool IsTerminal() const { return OnTerminal; }

private:
    std::string Line(int index, std::string_view title, std::string_view tail) const;
    // Bytes of the file being written, and per second since its request.
    std::string Rate();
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
    core::TWrittenBytes Written;
    std::chrono::steady_clock::time_point Started;
};
