#pragma once
// The user a camera manager command runs for: name, rights word and whether
// logins are on, read from the login or from the database now.
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::cammng {

using mrv::brennix::C_DBConnection;

// Bit of the user's rights word that allows copy, cut, paste and new items.
inline constexpr std::int32_t kEditRight = 1;

struct User {
    QString name = QStringLiteral("root");
    std::int32_t rights = 0; // the rights word (sc.rtm)
    bool loginsOn = false;

    bool isRoot() const;
    // Access passwords are asked only of a logged-in user other than root.
    bool asksPasswords() const { return loginsOn && !isRoot(); }
    bool mayEdit() const { return isRoot() || (rights & kEditRight) != 0; }
    // The logged-in user of this program, with the rights word of the
    // login.
    static User Current();
    // The same with the rights word the database holds now (sc.rtm): a
    // right taken away while the program runs counts from the next command.
    // A user without a row, or a word that cannot be read, has no rights.
    static User Current(C_DBConnection& connection);
};

} // namespace mrv::client::cammng
