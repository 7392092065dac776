#include "CopyProgress.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "TabFields.h"
#include "platform/LocalText.h"

namespace {

constexpr std::size_t kDefaultColumns = 80;

std::size_t TerminalColumns(std::FILE *stream)
{
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return kDefaultColumns;
}

// Characters, not bytes, of UTF-8 text.
std::size_t Characters(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text)
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return count;
}

// The first maxCharacters characters of UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t maxCharacters)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == maxCharacters)
            return text.substr(0, i);
    }
    return text;
}

} // namespace

TCopyProgress::TCopyProgress(std::FILE *stream, bool terminal) : Stream(stream), OnTerminal(terminal) {}

TCopyProgress::~TCopyProgress()
{
    WritePending();
}

void TCopyProgress::WritePending()
{
    if (Pending.empty())
        return;
    std::fwrite(Pending.data(), 1, Pending.size(), Stream);
    std::fflush(Stream);
    Pending.clear();
}

std::string TCopyProgress::Line(int index, std::string_view deviceTitle, std::string_view tail) const
{
    // A title comes from the device: shown, never obeyed by the terminal.
    const std::string title = EscapeField(deviceTitle);
    const std::string head = "[" + std::to_string(index + 1) + "/" + std::to_string(Count) + "] ";
    if (OnTerminal) {
        // One screen line, or the redraw would leave the rest behind.
        const std::size_t columns = TerminalColumns(Stream);
        const std::size_t fixed = Characters(head) + Characters(tail) + 2;
        const std::size_t room = columns > fixed + 4 ? columns - fixed - 1 : 4;
        if (Characters(title) > room)
            return head + std::string(FirstCharacters(title, room - 3)) + "...: " + std::string(tail);
    }
    return head + title + ": " + std::string(tail);
}

void TCopyProgress::Draw(const std::string &line)
{
    std::fprintf(Stream, "\r\033[K%s", line.c_str());
    std::fflush(Stream);
    Drawn = true;
}

void TCopyProgress::SongRequested(int index, int count, const std::string &title)
{
    WritePending();
    Index = index;
    Count = count;
    Title = title;
}

void TCopyProgress::Tick(std::string_view figures)
{
    if (OnTerminal && Index >= 0)
        Draw(Line(Index, Title, figures));
}

void TCopyProgress::SongAnswered(int index, int count, const std::string &title, core::TCopyOutcome outcome,
                                 const std::string &result)
{
    // Songs already there are answered before any is asked for.
    Count = count;
    // A copy that the loss of the device broke is answered twice; one line is enough.
    if (OnTerminal || index <= LastAnswered)
        return;
    LastAnswered = index;
    Pending += Line(index, title, result);
    Pending += '\n';
    if (outcome != core::TCopyOutcome::AlreadyThere)
        WritePending();
}

void TCopyProgress::Clear()
{
    WritePending();
    if (OnTerminal && Drawn) {
        std::fputs("\r\033[K", Stream);
        std::fflush(Stream);
        Drawn = false;
    }
}
