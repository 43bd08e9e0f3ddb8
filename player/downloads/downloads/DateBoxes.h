#pragma once
// The read-only date boxes of the download dialogs: a box showing a date in
// the system's short form beside the arrow that drops their month calendar,
// and the dates' texts.
#include <QDate>
#include <QString>

class QLineEdit;
class QToolButton;
class QWidget;

namespace mrv::player {

QString ShortDateText(const QDate& date);
// The date a box shows; invalid when it shows none.
QDate DateOfBox(const QLineEdit* box);
// A local OLE date in the system's general date-and-time form.
QString GeneralDateTimeText(double oleDate);
// A read-only box named `name` and, in *drop, its arrow named `arrow`.
QLineEdit* NewDateBox(const char* name, const char* arrow, QWidget* parent, QToolButton** drop);

} // namespace mrv::player
