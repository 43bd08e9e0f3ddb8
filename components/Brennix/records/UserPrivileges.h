#pragma once
// Per-object privileges of users on a camera or an I/O device: built from
// each user's role mask in table sc, filtered to the bits that make sense
// for the object's type, then overridden per object by the rows of objpriv.
// The built-in user root gets every privilege of the type.
#include "records/Collection.h"
#include "records/c_UserPriv.h"

#include <cstdint>

namespace mrv::brennix {

class C_DBConnection;

using UserPrivCollection = Collection<c_UserPriv>;

// Kinds of objects (column ObjType of objpriv).
namespace modObjTypes {
inline constexpr std::uint8_t otCamera = 1;
inline constexpr std::uint8_t otIODevice = 2;
inline constexpr std::uint8_t otView = 3;
inline constexpr std::uint8_t otViewGroup = 4;
inline constexpr std::uint8_t otMap = 5;
inline constexpr std::uint8_t otRecording = 6;
inline constexpr std::uint8_t otProgram = 7;
} // namespace modObjTypes

// Privilege bits (bit 0 is the lowest).
namespace modPrivileges {
inline constexpr std::int32_t bit(int n) { return static_cast<std::int32_t>(1u << n); }
// Bits a camera takes from a role: 0-6, 11, 12, 19-22.
inline constexpr std::int32_t kCameraRoleBits = 0x0078187F;
// Bits an I/O device takes from a role: 0, 1, 22.
inline constexpr std::int32_t kDeviceRoleBits = 0x00400003;
// Fine bits: 23-26, 28, 29.
inline constexpr std::int32_t kFineBits = 0x37800000;
// Coarse bits and the fine bits they imply while fine privileges are not in force.
inline constexpr std::int32_t kCoarseBit11 = bit(11); // implies 23, 24, 25, 26
inline constexpr std::int32_t kCoarseBit22 = bit(22); // implies 28
inline constexpr std::int32_t kCoarseBit6 = bit(6);   // implies 29
inline constexpr std::int32_t kImpliedBy11 = bit(23) | bit(24) | bit(25) | bit(26);
inline constexpr std::int32_t kImpliedBy22 = bit(28);
inline constexpr std::int32_t kImpliedBy6 = bit(29);
inline constexpr char kRootUser[] = "root";
} // namespace modPrivileges

// The installation-wide choice whether fine privileges are in force
// (non-zero) or implied by coarse ones (0). Held per program thread.
namespace modUserGranularity {
std::int32_t GranularityValue();
void setGranularityValue(std::int32_t value);
// Reads the registry value UserGranularity of the suite's key, once.
void ReadUserGranularity();
// Forgets that the registry was read, so that the next read takes the value
// the registry holds then (after the setting was changed).
void ForgetUserGranularity();
// Takes the value from the machine that holds the database.
void RefreshUserGranularity(C_DBConnection& connection);
// Adds fine bits to `mask`: those of `source` when copyFlag is non-zero and
// source > 0; then, unless fine privileges are in force and force is false,
// the bits that coarse bits of `mask` imply.
void ExpandPrivileges(std::int32_t& mask, bool force, std::int32_t source, std::int32_t copyFlag);
} // namespace modUserGranularity

namespace UserPrivileges {
// The role mask bits of an object type, and root's mask for it.
std::int32_t roleBits(std::uint8_t objectType);
// Adds the items of every user for one object (the caller clears first).
// A camera load (objectType 1) first refreshes the granularity value.
void Load(UserPrivCollection& privileges, C_DBConnection& connection, std::int32_t objectCode,
          std::uint8_t objectType);
void Clear(UserPrivCollection& privileges);
// Whether `user` holds every one of `bits` on the object: root always, an
// empty name or a user without an item never.
bool Holds(const UserPrivCollection& privileges, const QString& user, std::int32_t bits);
// Rewrites the objpriv rows of one object from the collection when the
// database keeps per-object rows and privChanged is set; 0, or -1 when a
// statement failed (the remaining rows are then not written).
std::int32_t Write(C_DBConnection& connection, std::int32_t objectCode, std::uint8_t objectType,
                   const UserPrivCollection& privileges, bool privChanged);
} // namespace UserPrivileges

} // namespace mrv::brennix
