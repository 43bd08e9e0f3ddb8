#pragma once
// The add-objects dialog: the views, salvos, cameras and I/O devices that
// are not on the map yet and that the user may see, each with a check box;
// OK places the ticked ones on the map (not placed yet), where the map
// window shows them in the middle of its picture. Modeless; the map window
// stays disabled until it closes.
#include "maps/MapData.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

#include <cstdint>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

namespace mrv::client {

class frmMaps;

class frmAddObjsToMap : public QDialog {
    Q_OBJECT
public:
    explicit frmAddObjsToMap(QWidget* owner = nullptr);
    ~frmAddObjsToMap() override;

    QPointer<frmMaps> frm;
    // The map that receives the objects; setting it fills the list.
    void setMapID(std::int16_t id);
    std::int16_t MapID() const { return mapId_; }
    QString MapNm;
    bool Cancel() const { return cancel_; }

    void FillObjects();
    // OK as the button does: true when the ticked objects were stored.
    bool cmdOK_Click();
    void cmdCancel_Click();

    QTreeWidget* lvwObjs = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    // The object of a list item.
    maps::Candidate item(int index) const;
    int itemCount() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Form_Unload();

    std::int16_t mapId_ = -1;
    bool cancel_ = false;
    bool stored_ = false;
    bool unloaded_ = false;
    QList<maps::Candidate> items_;
};

} // namespace mrv::client
