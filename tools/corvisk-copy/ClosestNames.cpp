/*
 * Ranks candidates by a tuple of match kind, edit distance and position, compared in that order,
 * and returns the best in their original spelling; case is folded only for the comparison.
 */
#include "ClosestNames.h"

#include <QString>

#include <algorithm>
#include <numeric>
#include <tuple>

namespace {

// Levenshtein distance over UTF-16 code units.
qsizetype EditDistance(const QString &a, const QString &b)
{
    // One row of the distance table is enough: before pass i it holds the distances from the first
    // i - 1 units of a to each prefix of b.
    std::vector<qsizetype> row(static_cast<std::size_t>(b.size()) + 1);
    std::iota(row.begin(), row.end(), qsizetype(0));
    for (qsizetype i = 1; i <= a.size(); ++i) {
        qsizetype diagonal = row[0];
        row[0] = i;
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const qsizetype above = row[static_cast<std::size_t>(j)];
            row[static_cast<std::size_t>(j)] =
                std::min({above + 1, row[static_cast<std::size_t>(j - 1)] + 1, diagonal + (a[i - 1] != b[j - 1])});
            // The old value must be saved before it is overwritten, as the next column needs it
            // for a substitution: "song" to "sing" costs 1.
            diagonal = above;
        }
    }
    return row.back();
}

} // namespace

std::vector<std::string> ClosestNames(std::string_view name, const std::vector<std::string> &candidates,
                                      std::size_t count)
{
    const QString wanted = QString::fromUtf8(name.data(), qsizetype(name.size())).toCaseFolded();
    // (kind, distance, position): 0 begins with the name, 1 holds it, 2 neither.
    std::vector<std::tuple<int, qsizetype, std::size_t>> ranked;
    ranked.reserve(candidates.size());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const QString candidate = QString::fromStdString(candidates[i]).toCaseFolded();
        const int kind = candidate.startsWith(wanted) ? 0 : candidate.contains(wanted) ? 1 : 2;
        ranked.emplace_back(kind, EditDistance(wanted, candidate), i);
    }
    // Without this limit the middle iterator below would pass the end when fewer candidates than
    // count exist.
    count = std::min(count, ranked.size());
    std::partial_sort(ranked.begin(), ranked.begin() + static_cast<std::ptrdiff_t>(count), ranked.end());
    std::vector<std::string> closest;
    for (std::size_t i = 0; i < count; ++i)
        closest.push_back(candidates[std::get<2>(ranked[i])]);
    return closest;
}
