#pragma once
// Login passwords are stored as salted slow hashes in one format shared by
// every program of the suite, the PHC string
//   $scrypt$ln=15,r=8,p=1$<salt base64>$<hash base64>
// (standard base64 without padding), and verified in constant time.
#include <QString>

namespace mrv::brennix::PasswordHash {

// A new hash of `password` (UTF-8) with a random 16-byte salt; empty when
// the system cannot make one.
QString hash(const QString& password);
// Whether `password` matches `stored`; false for anything that is not a
// well-formed hash of this format (never a plain comparison).
bool verify(const QString& password, const QString& stored);
// Whether `stored` has the form of such a hash.
bool isHash(const QString& stored);

} // namespace mrv::brennix::PasswordHash
