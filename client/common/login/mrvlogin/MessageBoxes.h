#pragma once
// The message boxes of the desktop programs go through one replaceable
// object, so that tests give scripted answers instead of waiting for a
// person.
#include <QMessageBox>
#include <QString>

class QWidget;

namespace mrv::login {

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a box and returns the button chosen.
    virtual QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text, QMessageBox::StandardButtons buttons) = 0;
};

// The boxes in use (QMessageBox unless a test set others).
MessageBoxes& messageBoxes();
// Replaces them (nullptr: back to QMessageBox); the caller keeps ownership.
void setMessageBoxes(MessageBoxes* boxes);

// Shorthands.
void MsgError(QWidget* parent, const QString& title, const QString& text);
bool MsgYesNo(QWidget* parent, const QString& title, const QString& text);

} // namespace mrv::login
