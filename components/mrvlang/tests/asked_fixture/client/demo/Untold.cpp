// A call whose number the scan cannot tell and which is not marked, and a
// mark over a call the scan tells: both are named.
void Untold::show(const Record& record)
{
    list << GetText(record.value(2).toInt()); // untold
    // Text number from data: a mark the call below does not need.
    list << GetText(1); // marked
}
