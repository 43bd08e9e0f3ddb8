// ketterly: the retention tool (see Retention.h).
#include "Retention.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    return mrv::ketterly::RunTool(args);
}
