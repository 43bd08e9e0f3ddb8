#pragma once
// The date boxes of the search pane (frmSearch).
#include <QComboBox>
#include <QDate>
#include <QString>

namespace mrv::player {

// A date box: a drop-down that cannot be typed into and has no list; its
// text is a short date or empty. Opening it asks for the calendar.
class DateBox : public QComboBox {
    Q_OBJECT
public:
    explicit DateBox(QWidget* parent = nullptr);
    QString text() const { return currentText(); }
    void setText(const QString& text);
    // The date shown, invalid while empty.
    QDate date() const;
    void setDate(const QDate& date);
    // The short date text of a date.
    static QString dateText(const QDate& date);
    void showPopup() override { emit DropDown(); }
signals:
    void DropDown();
};

} // namespace mrv::player
