/*
 * Sends the message boxes of MsgError and MsgYesNo through one global pointer, which starts at the
 * QMessageBox-backed object and can be swapped by setMessageBoxes.
 */
#include "mrvlogin/MessageBoxes.h"

namespace mrv::login {
namespace {

class QtBoxes : public MessageBoxes {
public:
    QMessageBox::StandardButton show(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons) override
    {
        QMessageBox box(icon, title, text, buttons, parent);
        return static_cast<QMessageBox::StandardButton>(box.exec());
    }
};

QtBoxes gQtBoxes;
MessageBoxes* gBoxes = &gQtBoxes;

} // namespace

MessageBoxes& messageBoxes() { return *gBoxes; }

// Only the address is kept, so the object must stay alive until another call replaces it; gBoxes
// itself is never null.
void setMessageBoxes(MessageBoxes* boxes) { gBoxes = boxes ? boxes : &gQtBoxes; }

void MsgError(QWidget* parent, const QString& title, const QString& text)
{
    messageBoxes().show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok);
}

bool MsgYesNo(QWidget* parent, const QString& title, const QString& text)
{
    // Anything but Yes, such as a box closed with Escape, counts as no.
    return messageBoxes().show(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace mrv::login
