#pragma once

#include <string>
#include <vector>

namespace library {

// Orders texts, given in library order, by the case-insensitive collation of
// the default locale (QLocale(), the system locale unless the program set
// another) and keeps one text of each group that compares equal: the first
// in library order. Needs no QCoreApplication; thread-safe as long as no
// thread changes the default locale meanwhile.
std::vector<std::string> SortedCategoryList(std::vector<std::string> textsInLibraryOrder);

} // namespace library
