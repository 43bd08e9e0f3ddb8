/*
 * Hands the command line to CThornvaleApp::Main() and returns its exit code.
 */
#include "CThornvaleApp.h"

int main(int argc, char** argv)
{
    mrv::relay::CThornvaleApp app;
    return app.Main(argc, argv);
}
