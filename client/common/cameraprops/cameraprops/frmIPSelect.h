#pragma once
// The choice of the network adapter the address assignment listens on, when
// the machine has more than one: one row per adapter address, keyed "k<n>"
// (the adapter's position from 0). OK or a double click hides the dialog; the
// caller then reads the selection.
#include <QDialog>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace mrv::client {

class frmIPSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmIPSelect(QWidget* owner = nullptr);

    // A row with the address text, keyed "k<position>".
    void AddAddress(const QString& address, int position);
    // The position of the selected row; -1 when none is selected.
    int SelectedPosition() const;

    QLabel* lblSelect;
    QTreeWidget* lvwAddresses;
    QPushButton* cmdOK;
};

} // namespace mrv::client
