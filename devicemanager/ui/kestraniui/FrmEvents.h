#pragma once
#include "kestraniui/Page.h"

#include "kestrani/AlarmAppModel.h"
#include "kestrani/DeviceNumbering.h"

class QComboBox;
class QToolButton;
class QTreeWidget;

namespace mrv::kestrani {

// The input events of the configuration: one row per sensor that holds
// actions, the three selectors that add an event, the delete button, and the
// sensor editor opened by a double click. The unit's numbering comes from
// the current device record; a unit whose events would share or overflow
// the sensor table adds nothing.
class FrmEvents : public Page {
    Q_OBJECT
public:
    explicit FrmEvents(AlarmAppModel& model, QWidget* parent = nullptr);

    void imgBajar_Click();
    void imgDel_Click();
    void lvwCargaEventos_DblClick();
    // Whether the list has a row with the tag (blanks trimmed).
    bool IsListed(const QString& tag) const;

    QComboBox* cmbEdge() const { return edge_; }
    QComboBox* cmbDevice() const { return device_; }
    QComboBox* cmbPort() const { return port_; }
    QTreeWidget* lvwCargaEventos() const { return list_; }
    QToolButton* imgBajar() const { return add_; }
    QToolButton* imgDel() const { return del_; }
    // Empty when the unit's events can be numbered; otherwise why not.
    const QString& GeometryError() const { return geometryError_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void FillSelectors();
    void FillEventList();
    QString title() const;

    AlarmAppModel& model_;
    EventGeometry geometry_;
    bool virtual_ = false;
    QString geometryError_;
    QWidget* bar_;
    QComboBox* edge_;
    QComboBox* device_;
    QComboBox* port_;
    QToolButton* add_;
    QToolButton* del_;
    QTreeWidget* list_;
};

} // namespace mrv::kestrani
