#include "RunNames.h"

#include <algorithm>
#include <vector>

#include "CopyNaming.h"

namespace core {

namespace {

// path in folder as a case-blind file system sees it.
QString KeyOf(std::string_view folder, std::string_view relativePath)
{
    const std::string path = PathInFolder(folder, relativePath);
    return QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size())).toCaseFolded();
}

std::string_view LastComponent(std::string_view path)
{
    return path.substr(path.rfind('/') + 1); // npos + 1 == 0
}

} // namespace

std::string TRunNames::ClaimPath(std::string_view folder, std::string_view relativePath)
{
    const QString key = KeyOf(folder, relativePath);
    const std::string path = ClaimFolders(key, relativePath) + std::string(LastComponent(relativePath));
    if (Take(key, path))
        return path;
    // Numbers up to the last one given are taken: no claim is ever undone.
    unsigned long &number = LastNumbers[key];
    std::string numbered;
    do
        numbered = NumberedFileName(path, ++number);
    while (!Take(KeyOf(folder, numbered), numbered));
    return numbered;
}

bool TRunNames::Claim(std::string_view folder, std::string_view relativePath)
{
    const QString key = KeyOf(folder, relativePath);
    ClaimFolders(key, relativePath);
    return Take(key, relativePath);
}

void TRunNames::Clear()
{
    Spellings.clear();
    LastNumbers.clear();
}

std::string TRunNames::ClaimFolders(const QString &key, std::string_view relativePath)
{
    // Folding keeps every "/" (and makes none): the folders' keys end at
    // the last slashes of key, one for each slash of relativePath.
    std::vector<qsizetype> keyEnds(static_cast<std::size_t>(std::count(relativePath.begin(), relativePath.end(), '/')));
    qsizetype end = key.size();
    for (auto keyEnd = keyEnds.rbegin(); keyEnd != keyEnds.rend(); ++keyEnd)
        *keyEnd = end = key.lastIndexOf(u'/', end - 1);
    std::string spelt;
    std::size_t start = 0;
    for (const qsizetype keyEnd : keyEnds) {
        const std::size_t slash = relativePath.find('/', start);
        const QString folderKey = key.left(keyEnd);
        auto found = Spellings.constFind(folderKey);
        if (found == Spellings.cend())
            found = Spellings.insert(folderKey, std::string(relativePath.substr(start, slash - start)));
        spelt += *found + "/";
        start = slash + 1;
    }
    return spelt;
}

bool TRunNames::Take(const QString &key, std::string_view relativePath)
{
    if (Spellings.contains(key))
        return false;
    Spellings.insert(key, std::string(LastComponent(relativePath)));
    return true;
}

} // namespace core
