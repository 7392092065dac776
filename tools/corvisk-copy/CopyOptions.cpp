/*
 * Turns the arguments into a filled TCopyOptions or the text of one usage error, and holds the
 * help text. A single pass reads the options and gathers the folders. Rules that depend on several
 * options, such as the skip default, a search next to a list and the number of folders, wait until
 * that pass is over. The first error found ends the parse, and nothing is printed here: the caller
 * shows the message.
 */
#include "CopyOptions.h"

#include <charconv>
#include <utility>

namespace {

struct TListOption {
    std::string_view name;
    TCategory category;
};

// Read in both directions: the parser goes from a name to its category, OptionOf from a category
// back to the name for messages. An entry added here is parsed without further code, but the usage
// text is separate.
constexpr TListOption kListOptions[] = {
    {"--artist", TCategory::Artist},
    {"--album", TCategory::Album},
    {"--playlist", TCategory::Playlist},
    {"--file-type", TCategory::FileType},
};

// Empty for a category that is not in the table. The parser passes only categories it took from
// the table, so its messages always name an option.
std::string_view OptionOf(TCategory category)
{
    for (const TListOption &option : kListOptions)
        if (option.category == category)
            return option.name;
    return {};
}

// One day, 86400 seconds. Even in milliseconds (86,400,000) this fits a 32-bit int.
constexpr int kLongestWaitSeconds = 24 * 60 * 60;

std::optional<int> WaitSeconds(std::string_view text)
{
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // All of the text must be the number: "30s" parses as 30 but stops before the end, so it is
    // refused. Empty text and a number too large for int come back as errors, and "-1" parses but
    // fails the range. 0 is accepted.
    if (error != std::errc() || end != text.data() + text.size() || seconds < 0 || seconds > kLongestWaitSeconds)
        return std::nullopt;
    return seconds;
}

} // namespace

std::string_view CopyUsage()
{
    // Within 80 columns and 23 lines, so it reads whole on a plain terminal;
    // the manual page has the rest.
    return "Usage: corvisk-copy [OPTIONS] DEST    copy the chosen songs into the folder DEST\n"
           "       corvisk-copy --list [OPTIONS]  print the chosen songs, copy nothing\n"
           "\n"
           "Choosing songs (every song without these; NAME may repeat, case is ignored):\n"
           "  --artist NAME, --album NAME, --playlist NAME or --file-type NAME: the songs\n"
           "                     of those entries of one list\n"
           "  --search WORDS     songs whose title, album, artist, composer or comment\n"
           "                     holds every word (letter case matters)\n"
           "Copying:\n"
           "  --layout title     DEST/Title.mp3 (the default)\n"
           "  --layout artist-album  DEST/Artist/Album/NN Title.mp3, songs there skipped\n"
           "  --skip-existing, --no-skip-existing  pass songs already there, or not\n"
           "  --playlists        also write the playlists of the songs as DEST/NAME.m3u8\n"
           "Other options:\n"
           "  --wait SECONDS     how long to wait for an iPad (default 30)\n"
           "  -h, --help         print this text        --version   print the version\n"
           "\n"
           "Output: per song a tab-separated line on stdout, the title and the file it was\n"
           "copied to or why not (--list: id, title, artist, album, file type, location,\n"
           "m:ss), control characters escaped. Progress and messages go to stderr. Exit\n"
           "status: 0 all copied, 1 a song not copied or the output not written, 2 usage\n"
           "error or refused choice, 3 no iPad found, 4 the Olvarn Corvisk window is open.\n"
           "More in the manual page: man corvisk-copy\n";
}

std::variant<TCopyOptions, std::string> ParseCopyOptions(std::span<const std::string> arguments)
{
    TCopyOptions options;
    std::vector<std::string> folders;
    // The layout's default until said otherwise, wherever --layout stands.
    std::optional<bool> skipExisting;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &argument = arguments[i];
        // A lone "-" counts as a folder, and after "--" so does everything else, which lets a
        // folder name begin with a dash.
        if (optionsEnded || argument == "-" || !argument.starts_with("-")) {
            folders.push_back(argument);
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name value" or "--name=value".
        std::string_view name = argument;
        std::optional<std::string> attached;
        // Split at the first equals sign, so "--artist=A=B" gives the value "A=B". "--artist="
        // attaches an empty value, which still counts as given and leaves the next argument alone.
        if (const auto equals = name.find('='); equals != std::string_view::npos) {
            attached = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        // Without an attached value this takes the next argument and moves i past it, whatever it
        // looks like: "--artist --list" asks for an artist named "--list". Call it at most once
        // per option, or it consumes a further argument.
        const auto value = [&]() -> std::optional<std::string> {
            if (attached)
                return attached;
            if (i + 1 < arguments.size())
                return arguments[++i];
            return std::nullopt;
        };
        // Returns the error, not the value: nullopt means the flag was set. The target stays
        // untouched when a value was attached.
        const auto flag = [&](bool &target) -> std::optional<std::string> {
            if (attached)
                return std::string(name) + " takes no value";
            target = true;
            return std::nullopt;
        };

        // Set only through flag(); the options that take a value return their messages directly.
        std::optional<std::string> error;
        if (name == "--help" || name == "-h") {
            error = flag(options.help);
        } else if (name == "--version") {
            error = flag(options.version);
        } else if (name == "--list") {
            error = flag(options.list);
        } else if (name == "--wait") {
            const std::optional<std::string> text = value();
            if (!text)
                return "--wait needs a number of seconds";
            const std::optional<int> seconds = WaitSeconds(*text);
            if (!seconds)
                return "--wait takes a whole number of seconds from 0 to " + std::to_string(kLongestWaitSeconds) +
                       ", not \"" + *text + "\"";
            options.waitSeconds = *seconds;
        } else if (name == "--layout") {
            const std::optional<std::string> text = value();
            if (!text)
                return "--layout needs title or artist-album";
            const std::optional<core::TCopyLayout> layout = core::CopyLayoutNamed(*text);
            if (!layout)
                return "--layout takes title or artist-album, not \"" + *text + "\"";
            options.copy.Layout = *layout;
        } else if (name == "--skip-existing" || name == "--no-skip-existing") {
            if (attached)
                return std::string(name) + " takes no value";
            // The last of the two wins when both are given.
            skipExisting = name == "--skip-existing";
        } else if (name == "--playlists") {
            error = flag(options.copy.WritePlaylists);
        } else if (name == "--search") {
            std::optional<std::string> text = value();
            if (!text)
                return "--search needs the words to search for";
            // A second search is refused, while a repeated --wait or --layout replaces the earlier
            // one.
            if (options.search)
                return "--search may be given once";
            options.search = std::move(text);
        } else {
            const TListOption *list = nullptr;
            for (const TListOption &candidate : kListOptions)
                if (name == candidate.name)
                    list = &candidate;
            if (!list)
                return "unknown option " + std::string(name);
            std::optional<std::string> entry = value();
            if (!entry)
                return std::string(name) + " needs a name";
            // Names of the same list add up: "--artist A --artist B" keeps both, "--artist A
            // --album B" stops here. The category set by the first name is the one compared.
            if (options.category && *options.category != list->category)
                return std::string(OptionOf(*options.category)) + " and " + std::string(name) +
                       " cannot be combined: songs are chosen from one list at a time";
            options.category = list->category;
            options.names.push_back(std::move(*entry));
        }
        if (error)
            return *error;
    }
    // Leaves before the checks below, so "--help" alone is not refused for lacking a folder. An
    // error met during the pass still comes first.
    if (options.help || options.version)
        return options;
    // Must follow the loop, since the default depends on the final layout.
    options.copy.SkipExisting = skipExisting.value_or(core::SkipExistingByDefault(options.copy.Layout));

    if (options.search && options.category)
        return std::string(OptionOf(*options.category)) +
               " and --search cannot be combined: the search looks through every song";
    if (options.search && library::IsRefusedSearchText(*options.search))
        return "--search \"" + *options.search +
               "\" is not searched: give at least one word, and no more than one blank at its end";
    if (options.list) {
        // The destination stays empty with --list.
        if (!folders.empty())
            return "--list copies nothing and takes no folder (\"" + folders.front() + "\")";
    } else if (folders.empty()) {
        return "name the folder to copy into, or use --list";
    } else if (folders.size() > 1) {
        // Names the first folder too many. An unquoted My Music arrives as two folders, and the
        // message shows "Music".
        return "one folder to copy into, not " + std::to_string(folders.size()) + " (\"" + folders[1] + "\")";
    } else {
        options.destination = folders.front();
    }
    return options;
}
