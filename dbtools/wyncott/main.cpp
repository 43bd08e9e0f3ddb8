// wyncott: the import program (see ImportSession.h and Activation.h).
#include "frmMain.h"

#include "mdl_Reg.h"

#include "database/C_DBConnection.h"
#include "mrvlang/mdl_ml.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString live = mrv::ulvestad::mdl_Reg::LiveDatabasePath();
    {
        // The texts of the live database's active language; this program
        // leaves a pending language choice to the others.
        mrv::brennix::C_DBConnection connection;
        QString reason;
        if (!connection.ADODBConnection()->openReadOnly(live, &reason) ||
            mrv::lang::mdl_ml::LoadLanguage(connection, &reason, QString()) != 0) {
            QMessageBox box(QMessageBox::Critical, QStringLiteral("Wyncott"),
                            QString::fromLatin1(mrv::lang::kLanguageError), QMessageBox::Ok);
            box.setInformativeText(mrv::lang::LanguageErrorDetail(reason));
            box.exec();
        }
    }
    mrv::wyncott::frmMain window(live);
    window.show();
    const int result = app.exec();
    mrv::lang::mdl_ml::FreeLanguage();
    return result;
}
