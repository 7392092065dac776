#include "CategoryList.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <string_view>
#include <unordered_set>

namespace library {

QCollator CategoryCollator()
{
    QCollator collator{QLocale()};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

std::vector<std::string> SortedCategoryList(std::vector<std::string> texts)
{
    // Exact repeats are the common case; drop them before the costly
    // locale comparisons. Indices stay in library order.
    std::vector<std::size_t> distinct;
    {
        std::unordered_set<std::string_view> seen;
        for (std::size_t i = 0; i < texts.size(); ++i)
            if (seen.insert(texts[i]).second)
                distinct.push_back(i);
    }

    std::vector<QString> keys(texts.size());
    for (std::size_t i : distinct)
        keys[i] = QString::fromUtf8(texts[i].data(), static_cast<qsizetype>(texts[i].size()));

    const QCollator collator = CategoryCollator();
    // Within a group of equal texts the earliest comes first, so it is the one kept.
    std::sort(distinct.begin(), distinct.end(), [&](std::size_t a, std::size_t b) {
        const int order = collator.compare(keys[a], keys[b]);
        return order != 0 ? order < 0 : a < b;
    });

    std::vector<std::string> sorted;
    sorted.reserve(distinct.size());
    const QString *previous = nullptr;
    for (std::size_t i : distinct) {
        if (previous && collator.compare(*previous, keys[i]) == 0)
            continue;
        previous = &keys[i];
        sorted.push_back(std::move(texts[i]));
    }
    return sorted;
}

} // namespace library
