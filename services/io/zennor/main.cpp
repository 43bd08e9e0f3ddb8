// zennor: the camera event listener of the virtual I/O module.
#include "ZennorService.h"

int main(int argc, char** argv) { return mrv::zennor::runZennor(argc, argv); }
