// ebberston: the virtual I/O module service.
#include "EbberstonService.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The camera requests of the alarm actions go through the camera query
    // object, which wants an application object.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    return mrv::ebberston::runEbberston(argc, argv);
}
