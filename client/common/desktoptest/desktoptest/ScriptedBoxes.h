#pragma once
// Message boxes for tests of the desktop programs, which answer as told and
// keep what they showed. Header only.
#include "mrvlogin/MessageBoxes.h"

#include <QMessageBox>
#include <QString>
#include <QStringList>

namespace mrv::desktoptest {

// Message boxes that keep what they showed and answer as told: a box with a
// Yes key (a question) gets `answer`, any other box its first key.
class ScriptedBoxes : public mrv::login::MessageBoxes {
public:
    ScriptedBoxes() { mrv::login::setMessageBoxes(this); }
    ~ScriptedBoxes() override { mrv::login::setMessageBoxes(nullptr); }
    ScriptedBoxes(const ScriptedBoxes&) = delete;
    ScriptedBoxes& operator=(const ScriptedBoxes&) = delete;

    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) override
    {
        shown << text;
        titles << title;
        if (buttons & QMessageBox::Yes) {
            questions << text;
            return answer;
        }
        messages << text;
        for (auto key : {QMessageBox::Ok, QMessageBox::Close, QMessageBox::Cancel})
            if (buttons & key)
                return key;
        return QMessageBox::Ok;
    }
    QStringList shown;     // every text, in order
    QStringList titles;    // their titles
    QStringList messages;  // the texts of boxes that asked nothing
    QStringList questions; // the texts of boxes with a Yes key
    QMessageBox::StandardButton answer = QMessageBox::Yes;
};

} // namespace mrv::desktoptest
