// dunmore: the database backup program (see DatabaseBackup.h).
#include "DatabaseBackup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2)
        return mrv::dunmore::WrongArgument;
    return mrv::dunmore::RunBackup(args.at(1));
}
