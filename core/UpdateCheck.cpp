/*
 * Builds the text of an update request and the addresses of the site. The query joins a prefix
 * chosen by kind, a listing of the program folder with an MD5 for each listed file, and the
 * language code. The functions share no state: the caller passes the query through ScrambleText
 * and gives the result to UpdateAddress. Nothing is sent from here.
 */
#include "UpdateCheck.h"

#include "platform/FileDescriptor.h"

#include <QCryptographicHash>

#include <cerrno>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

constexpr std::string_view kAutomaticQueryStart = "a1=a&a2=t&a3=9&a4=";
constexpr std::string_view kManualQueryStart = "a1=a&a2=w&a3=9&a4=";
constexpr std::string_view kLanguageParameter = "&a8=";
constexpr std::string_view kUpdateScript = "/update.php?\?=";
constexpr std::string_view kHelpPage = "/how-to-transfer-song-from-ipad-to-computer.html";

// Used where a file has no digest of its own, so each listed name is still followed by 32 digits.
QByteArray EmptyInputDigest()
{
    return QCryptographicHash::hash(QByteArrayView(), QCryptographicHash::Md5);
}

// The digest of the whole file, or nothing when any part cannot be read.
std::optional<QByteArray> DigestOfRegularFile(const std::filesystem::path &file)
{
    // O_NONBLOCK: a FIFO that happens to be named like a library must not
    // hang the check; it is refused below as not a regular file.
    platform::FileDescriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    // The opened descriptor is examined, not the path, so the file checked is the file read even
    // if the name is replaced meanwhile.
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got == 0)
            return hash.result();
        // A read broken off by a signal is tried again. Any other error discards the hash so far,
        // so the digest of half a file is never returned.
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        // A read may fill less than the buffer; the bytes beyond got are not part of this piece.
        hash.addData(QByteArrayView(buffer, got));
    }
}

// The names of the Windows build (which the service knows, and which the
// settings file still bears) and this platform's: shared libraries and
// programs, that is files that may be run.
bool IsListedEntry(const std::filesystem::directory_entry &entry)
{
    // Owned: filename() is a temporary.
    const std::string name = entry.path().filename().native();
    const auto dot = name.rfind('.');
    // Only the part from the last dot on counts: "libx.so.5" has the extension ".5" and is listed
    // only if it passes the execute test below.
    if (dot != std::string_view::npos) {
        const std::string_view extension = std::string_view(name).substr(dot);
        if (extension == ".exe" || extension == ".dll" || extension == ".so")
            return true;
    }
    using std::filesystem::perms;
    std::error_code error;
    // Symbolic links are followed, so a link is judged here by the type and permissions of its
    // target.
    const std::filesystem::file_status status = entry.status(error);
    return !error && std::filesystem::is_regular_file(status) &&
           (status.permissions() & (perms::owner_exec | perms::group_exec | perms::others_exec)) != perms::none;
}

} // namespace

std::string SitePrefix(std::string_view langCode)
{
    if (langCode == "en")
        return "http://www.";
    return "http://" + std::string(langCode) + ".";
}

std::string FileDigestHex(const std::filesystem::path &file)
{
    return DigestOfRegularFile(file).value_or(EmptyInputDigest()).toHex().toStdString();
}

std::string ProgramFileList(const std::filesystem::path &programDir)
{
    std::string list;
    std::error_code error;
    // With the error code nothing is thrown for a folder that cannot be read: the loop does not
    // start and the list stays empty. A failure while advancing ends the loop and keeps the
    // entries gathered so far.
    std::filesystem::directory_iterator entries(programDir, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        if (!IsListedEntry(*entries))
            continue;
        list += entries->path().filename().native();
        list += '*';
        list += FileDigestHex(entries->path());
        list += '?';
    }
    return list;
}

std::string UpdateQueryText(UpdateCheckKind kind, const std::filesystem::path &programDir,
                            std::string_view langCode)
{
    std::string query(kind == UpdateCheckKind::Automatic ? kAutomaticQueryStart : kManualQueryStart);
    query += ProgramFileList(programDir);
    query += kLanguageParameter;
    query += langCode;
    return query;
}

// The result holds only digits and A to F, so the query's own '&', '*' and '?' cannot be taken for
// parts of the address. For example, 'a' (0x61) with a key byte of 0x0F gives 0x6E, written "6E".
std::string ScrambleText(std::string_view text, const ScrambleKey &key)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string scrambled;
    scrambled.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Going through uint8_t keeps the value within 0 to 255 even where char is signed, so byte
        // >> 4 stays inside kDigits.
        const auto byte = static_cast<std::uint8_t>(static_cast<std::uint8_t>(text[i]) ^ key[i % key.size()]);
        scrambled += kDigits[byte >> 4];
        scrambled += kDigits[byte & 0x0F];
    }
    return scrambled;
}

std::string UpdateAddress(std::string_view sitePrefix, std::string_view domain, std::string_view scrambledQuery)
{
    // No separators are added: the prefix ends in a dot and the script starts with a slash, so the
    // domain must come without either.
    return std::string(sitePrefix) + std::string(domain) + std::string(kUpdateScript) + std::string(scrambledQuery);
}

std::string HelpPageAddress(std::string_view sitePrefix, std::string_view domain)
{
    return std::string(sitePrefix) + std::string(domain) + std::string(kHelpPage);
}

} // namespace core
