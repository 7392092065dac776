#pragma once

#include <QCollator>

#include <string>
#include <vector>

namespace library {

// The one comparison of category values (albums, artists, file types,
// playlist names): the default locale's collation (QLocale(), the system
// locale unless the program set another), ignoring letter case. It orders the
// category lists and decides whether a song's value matches a marked entry.
// A new object per call; use it on one thread.
QCollator CategoryCollator();

// Orders texts, given in library order, by the case-insensitive collation of
// the default locale (QLocale(), the system locale unless the program set
// another) and keeps one text of each group that compares equal: the first
// in library order. Needs no QCoreApplication; thread-safe as long as no
// thread changes the default locale meanwhile.
std::vector<std::string> SortedCategoryList(std::vector<std::string> textsInLibraryOrder);

} // namespace library
