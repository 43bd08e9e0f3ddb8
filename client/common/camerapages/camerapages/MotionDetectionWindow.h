#pragma once
// The motion detection window of one camera: its analysis profiles (name,
// zones, threshold, algorithm), the zone editor over the live picture and
// the motion test with its level graph. Everything is edited in the list
// rows; OK writes the camera record object only (the camera window stores
// it and tells the recording service), Cancel leaves the record as it was.
// The window lays the parts out and runs the motion test between them: the
// picture (MotionPicture.h), its zones (MotionZoneEditor.h), the level graph
// (MotionTestGraph.h) and the profile rows (MotionProfileList.h).
#include "camerapages/MotionPicture.h"
#include "camerapages/MotionTestGraph.h"
#include "camerapages/MotionZoneEditor.h"

#include <QDialog>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {

class MotionProfileList;

class MotionDetectionWindow : public QDialog {
    Q_OBJECT
public:
    explicit MotionDetectionWindow(QWidget* parent = nullptr);
    ~MotionDetectionWindow() override;

    // Kept for the stream address; set before DBCam.
    void setCam(mrv::quillon::C_Cam* cam) { cam_ = cam; }
    // Binds the record: the live picture, the profile list, its first row.
    void setDBCam(mrv::brennix::C_DBCam* record);
    mrv::brennix::C_DBCam* DBCam() const { return record_; }

    // Controls, named as the window names them.
    QToolBar* Tb = nullptr;
    QAction* tbAdd = nullptr;
    QAction* tbDelete = nullptr;
    QAction* tbTest = nullptr;
    QTreeWidget* lvwIVProfiles = nullptr;
    QLineEdit* txtName = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QCheckBox* chkFastAlgorithm = nullptr;
    MotionPicture* Pic = nullptr;
    MotionTestGraph* PicGraph = nullptr;
    QLabel* Img = nullptr; // placeholder until the first picture
    mrv::camctrl::CMorvaneCamCtrl* CamImg = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    // The zones over the picture.
    MotionZoneEditor& zones() { return *zones_; }
    const MotionZoneEditor& zones() const { return *zones_; }

    // Profile list.
    void lvwIVProfiles_ItemClick(QTreeWidgetItem* row);
    void imgAdd_Click();
    void imgSave_Click();
    void imgDel_Click();
    void Cmd_Ok_Click();
    void Cmd_cancel_Click();
    // Writes the threshold and the rows into the record by database
    // generation; nothing without a record.
    void SaveProfiles();
    // The editor's parameter text: threshold, then the zones shown.
    QString EditorParams() const;
    void Tb_ButtonClick(int button);

    // Live picture.
    void CamImg_OnNewImage();

    // Motion test.
    void StartTest();
    void StopTest();
    void ResetTest();
    bool testRunning() const;
    // The block the last test start handed the filter.
    QByteArray lastFilterBlock() const { return lastBlock_; }

protected:
    void done(int result) override;

private:
    void logCamera(std::int32_t id, const QStringList& head);
    void stopTestFirst();
    void unload();

    mrv::quillon::C_Cam* cam_ = nullptr;
    mrv::brennix::C_DBCam* record_ = nullptr;
    std::unique_ptr<MotionZoneEditor> zones_;
    std::unique_ptr<MotionProfileList> profiles_;
    QByteArray lastBlock_;
    bool unloaded_ = false;
};

} // namespace mrv::client
