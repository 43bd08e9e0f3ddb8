// marrowin: the orphan recording recovery (see frmMain.h).
#include "frmMain.h"

int main(int argc, char** argv) { return mrv::marrowin::RunMarrowin(argc, argv); }
