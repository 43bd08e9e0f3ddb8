#pragma once
// The notice window of a row of the log viewer, the twin of frmAdvise:
// modal, a new one each time, the used and free shares with one decimal.
#include "ombrisk/AdviseView.h"

#include <QString>

class QTreeWidgetItem;

namespace mrv::ombrisk {

class frmAdviseRep : public AdviseView {
    Q_OBJECT
public:
    explicit frmAdviseRep(QWidget* parent = nullptr);
    // A log row: text = type name, columns 1 monitor, 2 description, 3 date;
    // tag "Procid#MsgCode#MsgInfo#msgType".
    void setListItm(const QTreeWidgetItem* row, const QString& tag);
    void Load();

private:
    QString tag_, text_, desc_, date_;
};

} // namespace mrv::ombrisk
