// Calls whose number the scan cannot tell and which are not marked, and a
// mark over a call the scan tells: each is named.
#include "demo/Log.h"

void Untold::show(const Record& record)
{
    list << GetText(record.value(2).toInt()); // untold
    // Text number from data: a mark the call below does not need.
    list << GetText(1); // marked
    Note(hooks_, record.value(4).toInt(), QString()); // untold, through a function object
}
