// Where the trash lies: one SQLite file outside the packet folders, named by
// the environment.
#pragma once

#include <cstdint>
#include <string>

namespace trash {

struct TrashPlace {
    enum class Kind {
        file,      // `path` is the trash
        off,       // NETLOUPE_TRASH=off: deletions are not kept, on purpose
        unnamed,   // no HOME, XDG_DATA_HOME nor NETLOUPE_TRASH: a deletion is refused
    };
    Kind kind = Kind::file;
    std::string path;   // a Linux path, for Kind::file
};

// NETLOUPE_TRASH=PATH, else $XDG_DATA_HOME/netloupe/trash.db, else
// ~/.local/share/netloupe/trash.db; NETLOUPE_TRASH=off (that word exactly)
// means none. Empty values count as unset.
TrashPlace trash_place();

// Why a deletion is refused when no trash can be named, and how to name one.
inline constexpr char kNoTrashNamedText[] =
    "No trash for the deleted messages: HOME, XDG_DATA_HOME and NETLOUPE_TRASH are not set "
    "(set NETLOUPE_TRASH to a file, or NETLOUPE_TRASH=off to delete without keeping them)";

// How many days a save keeps trashed messages (NETLOUPE_TRASH_DAYS, 90 by
// default; 0 keeps them for ever).
std::int64_t trash_days();

}  // namespace trash
