// The toolkit's runtime looks the XML namespaces up in this one global table.
#include "pelcoH.h"
#include "PelcoConfiguration.nsmap"
