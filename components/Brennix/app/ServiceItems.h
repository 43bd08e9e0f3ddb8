#pragma once
// A Qt service's command line of items: items separated by "$" (each program
// argument may hold several; an item never runs across two), the fields of an
// item by "#", the first field compared without regard to case. "-DEBUG",
// "-INSTALL" and "-UNINSTALL" set the switch, the last one winning; every
// other item is handed back in order for the service to read its own.
#include <QList>
#include <QString>
#include <QStringList>

namespace mrv::brennix {

struct ServiceItem {
    QString word;       // the first field, blanks trimmed, in upper case
    QStringList fields; // every field, the first one included, as written

    // The second field as a number (blanks trimmed); *ok false, and 0, when
    // the item has none or it is no number.
    int number(bool* ok) const;
};

struct ServiceItems {
    QString switchWord; // "", "-DEBUG", "-INSTALL" or "-UNINSTALL"
    QList<ServiceItem> others;
};

ServiceItems ReadServiceItems(const QStringList& arguments);

} // namespace mrv::brennix
