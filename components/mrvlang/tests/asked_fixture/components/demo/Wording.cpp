/*
 * Looks up a text by number and puts args in its lowest-numbered place marker.
 */
#include "demo/Wording.h"

QString Worded(std::int32_t number, const QString& args)
{
    QString text = GetText(number);
    return text.arg(args);
}
