// lindqvar: the publishing service.
#include "PublishingService.h"

int main(int argc, char** argv) { return mrv::lindqvar::runPublishingService(argc, argv); }
