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

QCollatorSortKey CategorySortKey(const QCollator &collator, const QString &text)
{
    // In the C locale Qt compares ignoring case but builds its sort keys from
    // the text as it is; folding the case first makes the keys agree.
    if (collator.locale().language() == QLocale::C)
        return collator.sortKey(text.toCaseFolded());
    return collator.sortKey(text);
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

    // One sort key per distinct text: comparing keys is a plain byte
    // comparison, far cheaper than collating the texts at every step.
    const QCollator collator = CategoryCollator();
    std::vector<QCollatorSortKey> keys;
    keys.reserve(distinct.size());
    for (std::size_t i : distinct)
        keys.push_back(
            CategorySortKey(collator, QString::fromUtf8(texts[i].data(), static_cast<qsizetype>(texts[i].size()))));

    // Positions into distinct; within a group of equal texts the earliest in
    // library order comes first, so it is the one kept.
    std::vector<std::size_t> order(distinct.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const int compared = keys[a].compare(keys[b]);
        return compared != 0 ? compared < 0 : a < b;
    });

    std::vector<std::string> sorted;
    sorted.reserve(distinct.size());
    const QCollatorSortKey *previous = nullptr;
    for (std::size_t k : order) {
        if (previous && previous->compare(keys[k]) == 0)
            continue;
        previous = &keys[k];
        sorted.push_back(std::move(texts[distinct[k]]));
    }
    return sorted;
}

} // namespace library
