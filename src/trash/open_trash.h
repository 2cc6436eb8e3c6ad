// The trash a save that drops messages writes to, as the environment names it.
#pragma once

#include <memory>

#include "trash/trash_store.h"

namespace trash {

// Opens the trash (its pending saves settled first) unless `wanted` is false
// or NETLOUPE_TRASH=off, which give null. Throws packet::Failure (status 1)
// when none is named or it cannot be opened: nothing may be deleted then.
std::unique_ptr<TrashStore> open_trash(bool wanted);

// How the refusal is completed where it is shown: saving without the trash
// is the user's choice.
inline constexpr char kTrashOffHint[] = "NETLOUPE_TRASH=off saves without the trash";

}  // namespace trash
