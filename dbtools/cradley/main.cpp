// cradley: the database check run by the set-up (see DatabaseCheck.h). One
// optional argument, the set-up's language code.
#include "DatabaseCheck.h"

#include "mdl_Reg.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    const int code = mrv::cradley::languageCode(args.size() > 1 ? args.at(1) : QString());
    const QString title = QStringLiteral("Caldrix Setup");
    const QString live = mrv::ulvestad::mdl_Reg::LiveDatabasePath();
    const mrv::cradley::Dialogs dialogs{
        [&](const QString& text) {
            return QMessageBox::question(nullptr, title, text, QMessageBox::Yes | QMessageBox::No) ==
                   QMessageBox::Yes;
        },
        [&](const QString& text) { QMessageBox::information(nullptr, title, text); },
        [&](const QString& text) { QMessageBox::warning(nullptr, title, text); },
    };
    return mrv::cradley::CheckDatabase(live, code, dialogs);
}
