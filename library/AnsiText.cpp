#include "AnsiText.h"

#include <QStringView>

namespace library {

std::string ToAnsi(std::u16string_view text)
{
    const QByteArray bytes = QStringView(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace library
