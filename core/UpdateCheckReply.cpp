/*
 * Turns the body of an update answer into its fields and tells which addresses are web addresses.
 * The lines are first views into the body; the used ones are then copied into strings, so the
 * result does not depend on the body's lifetime.
 */
#include "UpdateCheckReply.h"

#include <QString>
#include <QUrl>

#include <vector>

namespace core {

namespace {

constexpr std::size_t kUsedLines = 6;

std::vector<std::string_view> SplitLines(std::string_view text)
{
    text = text.substr(0, text.find('\0'));
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find_first_of("\r\n");
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos)
            break;
        // Taking CR LF as one break matters: otherwise "1\r\n0" would yield an empty line between
        // the two and shift the later fields.
        const bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crlf ? 2 : 1));
    }
    return lines;
}

} // namespace

std::optional<UpdateReplyLines> ParseUpdateReply(std::string_view body)
{
    const auto lines = SplitLines(body);
    if (lines.size() < kUsedLines)
        return std::nullopt;
    UpdateReplyLines reply;
    reply.newVersion = lines[0] == "1";
    reply.required = lines[1] == "1";
    reply.linkCaption = lines[2];
    reply.linkAddress = lines[3];
    reply.noticeText = lines[4];
    reply.noticeAddress = lines[5];
    return reply;
}

bool IsWebAddress(std::string_view address)
{
    // StrictMode refuses malformed text, which the default mode would try to repair.
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace core
