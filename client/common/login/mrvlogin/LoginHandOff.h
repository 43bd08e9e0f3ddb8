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

// The receiving side: replaces every "-" password field of the LOGIN
// (field 2) and REMOTE (field 4) items of `items` by one line read from
// `input`, in item order. Item names compare without case. False when a line
// is missing (the field is then left empty).
bool ReadPasswords(QStringList& items, std::FILE* input = stdin);

} // namespace mrv::login::LoginHandOff
