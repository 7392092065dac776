// gpod-dump: the listing of corvisk-dump, read through libgpod's parser, so
// that both programs can be timed as whole processes on the same file:
//   gpod-dump FILE
// Prints the same lines as corvisk-dump FILE (songs, then playlists other
// than the master playlist; see tools/corvisk-dump/LibraryDump.h). libgpod
// keeps no equaliser text, so that field stays empty.
#include <gpod/itdb.h>

#include <cstdio>
#include <string>

namespace {

void AppendEscaped(std::string &out, const gchar *text)
{
    for (const char *c = text ? text : ""; *c; ++c) {
        switch (*c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default:
            if (static_cast<unsigned char>(*c) < 0x20 || *c == 0x7F) {
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(*c));
                out += escaped;
            } else {
                out += *c;
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: gpod-dump FILE\n");
        return 2;
    }
    GError *error = nullptr;
    Itdb_iTunesDB *db = itdb_parse_file(argv[1], &error);
    if (!db) {
        std::fprintf(stderr, "gpod-dump: %s\n", error ? error->message : "cannot parse");
        return 1;
    }

    // One buffer, written once: the output costs the same as corvisk-dump's.
    std::string out;
    for (GList *node = db->tracks; node; node = node->next) {
        const auto *track = static_cast<const Itdb_Track *>(node->data);
        out += std::to_string(static_cast<gint32>(track->id));
        const gchar *const fields[] = {track->title,    track->ipod_path, track->album,    track->artist,
                                       track->genre,    track->filetype,  track->comment,  nullptr,
                                       track->composer, track->grouping};
        for (const gchar *field : fields) {
            out += '\t';
            AppendEscaped(out, field);
        }
        out += '\n';
    }
    for (GList *node = db->playlists; node; node = node->next) {
        const auto *playlist = static_cast<Itdb_Playlist *>(node->data);
        if (itdb_playlist_is_mpl(const_cast<Itdb_Playlist *>(playlist)))
            continue;
        out += "PL\t";
        AppendEscaped(out, playlist->name);
        out += '\t';
        for (GList *member = playlist->members; member; member = member->next) {
            if (member != playlist->members)
                out += ',';
            out += std::to_string(static_cast<gint32>(static_cast<const Itdb_Track *>(member->data)->id));
        }
        out += '\n';
    }
    const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size() && std::fflush(stdout) == 0;
    itdb_free(db);
    return written ? 0 : 1;
}
