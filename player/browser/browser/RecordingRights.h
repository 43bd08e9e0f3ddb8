#pragma once
// What the logged-in user of the player may do with one recording or
// camera: the per-object privilege row when there is one, else the user's
// own mask. The player's start uses it for a recording named on the command
// line; the recordings list and its commands for the rows they act on.
#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::player::rights {

// Privilege bits of the list and its commands (bit 0 = value 1).
inline constexpr int kListedA = 6;   // with kListedB: the recording is listed
inline constexpr int kTypeBase = 7;  // 7..10: types 0..3 enter the default list
inline constexpr int kDelete = 11;
inline constexpr int kLock = 12;     // lock, unlock and change of expiry
inline constexpr int kCopy = 19;
inline constexpr int kListedB = 22;
inline constexpr int kDeleteTypeBase = 23; // 23..26: delete type icons 1..4
inline constexpr int kOpen = 29;

bool IsRoot();
// Whether the logged-in user holds bit `bit` (root holds all).
bool HasPriv(int bit);
// The mask that decides for one object: the user's per-object row (from
// database version 70) when there is one, else the user's own mask.
std::int32_t objectMask(std::int32_t objectId, int objectType);
// The mask of a listed recording from its row's privilege column (absent
// when the row has none), expanded as objectMask's; below version 70 the
// user's own mask with the listed bit set, as those databases have no rows.
std::int32_t listMask(std::optional<std::int32_t> rowPriv);
// Whether `mask` holds bit `bit`; root passes every test.
bool Allows(std::int32_t mask, int bit);
// Whether the user may see camera `camId` at all (its listed bit): the
// search pane offers only these cameras, the time line has rows only for
// them, and the recordings list and a direct opening show none of the
// recordings of any other camera.
bool CameraListed(std::int32_t camId);
// CameraListed asked once per camera, for a window that goes through many
// recordings of the same cameras.
class CameraListing {
public:
    bool operator()(std::int32_t camId);

private:
    QHash<std::int32_t, bool> listed_;
};
// Opening a recording without the list (OPEN or ROLLBACK at the start)
// needs the open right and what the list would ask to show it: the
// recording's listed bits, the user's bit 7..10 of its type and its camera
// listed.
bool MayOpenDirectly(std::int32_t recId);
// A typed access password against a recording's stored one, compared in a
// time that does not depend on where they differ.
bool SamePassword(const QString& typed, const QString& stored);

} // namespace mrv::player::rights
