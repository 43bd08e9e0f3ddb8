#pragma once
// The PTZ positions page of the camera properties window: a camera's named
// positions kept in the PC (pan, tilt and zoom read from the camera) or as
// presets in the camera, recalled, overwritten and deleted over the live
// picture, with the PTZ pad to steer meanwhile. The record's positions
// change at RefreshData; the window stores the record.
#include "cameraprops/PropertyPage.h"

#include "records/C_Positions.h"
#include "records/Collection.h"

#include "liveviewer/PtzPadWindow.h"

#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}
namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::client {

class PopupMenu;
class PositionsPad;
class OrderedQuery;

class PositionsPage : public PropertyPage {
    Q_OBJECT
public:
    explicit PositionsPage(QWidget* parent = nullptr);
    ~PositionsPage() override;

    QWidget* Pic = nullptr;
    mrv::camctrl::CMorvaneCamCtrl* CamImg = nullptr;
    QTreeWidget* LstPos = nullptr;
    QLineEdit* txt_nm = nullptr;
    QCheckBox* Chk_Vr = nullptr;
    QRadioButton* optStorePC = nullptr;
    QRadioButton* optStoreCam = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QToolButton* imgPTZ = nullptr;

    // The page's positions, keyed as the rows' tags.
    mrv::brennix::Collection<mrv::brennix::C_Positions>& positions() { return positions_; }
    std::int16_t tagCounter() const { return tagCounter_; }
    PtzPadWindow* motionPad() const;
    PopupMenu* menu() const { return m_PUM; }
    bool saveMarked() const { return saveMark_; }
    // The last request handed to a query object without waiting for it.
    const QString& lastSent() const { return lastSent_; }

    // The operations, as the controls run them.
    void optStoreCam_Click();
    void optStorePC_Click();
    void LoadPosList();
    // -1: no number left (or the camera's numbering cannot be used).
    std::int16_t NextFreePos();
    void LstPos_Click(QTreeWidgetItem* row);
    // Adds a position under the typed name; true when one was added.
    bool imgAdd_Click();
    void imgSave_Click();
    void imgDel_Click();
    void imgPTZ_Click();
    void imgSave_RightRelease();
    void m_PUM_Click(int item);

protected:
    void bindCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    mrv::quillon::C_Cam& cam();
    QString brand() const;
    int apiVersion();
    void setControlsForCamera();
    void setControlsForPC();
    QTreeWidgetItem* appendRow(const QString& name, bool vr, const QString& tag);
    void closingSteps();
    // The two ways of adding; replacing: the tag of the row a Save replaces.
    bool addFromCameraPosition();
    bool addPresetInCamera(const QString& replacing, bool* replacedInPlace);
    bool deleteSelected(bool log);
    void logCamera(std::int32_t id, const QStringList& head);
    // LoadPosList for the page's own steps: a page closed during its wait
    // for the camera ends the step that called it.
    void loadPositions();
    bool flagged(QTreeWidgetItem* row) const;

    std::unique_ptr<mrv::quillon::C_Cam> ownCam_;
    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery;
    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery2;
    // The pad's and the list's requests on m_CamQuery, in their order.
    OrderedQuery* m_Steps = nullptr;
    std::unique_ptr<PositionsPad> m_Pad;
    PopupMenu* m_PUM = nullptr;
    mrv::brennix::Collection<mrv::brennix::C_Positions> positions_;
    std::int16_t tagCounter_ = 0;
    bool saveMark_ = false;
    QString lastSent_;
    void send(mrv::falloway::CCamQuery& query, const QString& url);
};

} // namespace mrv::client
