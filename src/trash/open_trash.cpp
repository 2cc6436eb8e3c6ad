/*
 * Decides whether a save gets a trash, and hands back a store only once it is open and settled.
 */
#include "trash/open_trash.h"

#include "trash/trash_place.h"

namespace trash {

std::unique_ptr<TrashStore> open_trash(bool wanted) {
    if (!wanted) return nullptr;
    const TrashPlace place = trash_place();
    switch (place.kind) {
        case TrashPlace::Kind::off: return nullptr;
        case TrashPlace::Kind::unnamed: packet::fail(kNoTrashNamedText, 1, packet::FailureKind::trash_unwritable);
        case TrashPlace::Kind::file: break;
    }
    auto store = std::make_unique<TrashStore>();
    // A failure comes back as a value; throwing it here keeps settle from running on an unopened
    // store.
    if (std::optional<packet::Failure> failure = store->open(place.path)) throw *failure;
    store->settle(packet_on_disk);
    return store;
}

}  // namespace trash
