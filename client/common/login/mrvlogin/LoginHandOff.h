#pragma once
// Handing the logged-in user to a program started for that user without the
// password showing on its command line (which every user of the machine can
// read in /proc): the child gets the item LOGIN#<user>#- (and "-" in the
// password field of REMOTE), and the password follows as one line on its
// standard input. A program that acts on LOGIN or REMOTE reads one line of its
// standard input for each "-" password field, in item order.
//
// Command-line items are separated by "$", their fields by "#".
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdio>

class QProcess;

namespace mrv::login::LoginHandOff {

// "LOGIN#<user>#-".
QString LoginItem(const QString& user);

// Starts `program` with `arguments` (the caller puts LoginItem and any
// REMOTE item with "-" among them) and writes each of `passwords` as one line
// on its standard input, in order, then closes it. The process stays the
// caller's (its state tells whether the copy still runs). False when it
// could not be started.
bool Start(QProcess& process, const QString& program, const QStringList& arguments, const QStringList& passwords,
           const QString& workingFolder = QString());

// The longest password taken from standard input, in bytes.
inline constexpr std::size_t kMaxPasswordBytes = 1024;

// The receiving side: reads one line of `input` for every "-" password field
// of the LOGIN (field 2) and REMOTE (field 4) items of `items`, in item
// order, and puts a reference to it in the field's place, which
// HandedPassword turns back into the password: a password may hold any
// character, "$" and "#" included, without changing the items. Item names
// compare without case. False, with the first *problem, when a line is
// missing or longer than kMaxPasswordBytes (that password is then empty).
bool ReadPasswords(QStringList& items, std::FILE* input = stdin, QString* problem = nullptr);

// The password a field filled by ReadPasswords stands for; any other field
// as it is.
QString HandedPassword(const QString& field);

} // namespace mrv::login::LoginHandOff
