// dunmore: the database backup program (see DatabaseBackup.h).
#include "DatabaseBackup.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QString error;
    const mrv::dunmore::Result result =
        args.size() == 2 ? mrv::dunmore::RunBackup(args.at(1), &error) : mrv::dunmore::WrongArgument;
    // RunBackup() puts a message in error for its own failures, so an empty one means it never
    // ran: args counts the program name, and "dunmore" alone gives size 1.
    if (result != mrv::dunmore::Done)
        mrv::dunmore::WriteLog(error.isEmpty() ? QStringLiteral("usage: dunmore <database>#<copies>") : error);
    return result;
}
