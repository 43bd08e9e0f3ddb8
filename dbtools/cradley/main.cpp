// cradley: the database check run by the set-up (see DatabaseCheck.h). One
// optional argument, the set-up's language code, which it does not need.
#include "DatabaseCheck.h"

#include "mdl_Reg.h"
#include "mrvlang/mdl_ml.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The set-up program's language code (the only argument) is not
    // needed: the texts are those of the installation's language.
    const QString live = mrv::ulvestad::mdl_Reg::LiveDatabasePath();
    mrv::cradley::loadTexts(live);
    const QString title = mrv::cradley::message(mrv::cradley::Text::Title);
    const mrv::cradley::Dialogs dialogs{
        [&](const QString& text) {
            return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        },
        [&](const QString& text) { QMessageBox::information(nullptr, title, text); },
        [&](const QString& text) { QMessageBox::warning(nullptr, title, text); },
    };
    const int result = mrv::cradley::CheckDatabase(live, dialogs);
    mrv::lang::mdl_ml::FreeLanguage();
    return result;
}
