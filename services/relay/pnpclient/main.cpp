#include "CPnPClientSvcApp.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    // The database driver needs the application object; no event loop runs.
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    mrv::pnpclient::CPnPClientSvcApp service;
    return service.Main(argc, argv);
}
