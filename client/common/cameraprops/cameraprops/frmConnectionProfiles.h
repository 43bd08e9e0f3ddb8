#pragma once
// The connection profiles editor of a camera: lists the camera record's
// profiles and adds, changes and deletes them in the record at once (there
// is no cancel). It writes no row: the profiles reach the database when the
// window that owns the record stores it, which also gives new profiles
// (negative ids here) their final ids. The only database access is the
// read-only check, before a delete, that no view or recording program uses
// the profile.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class QLineEdit;

namespace mrv::brennix {
class C_DBCam;
class C_DBConnection;
struct C_CxProfile;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class frmConnectionProfiles : public QDialog {
    Q_OBJECT
public:
    explicit frmConnectionProfiles(QWidget* parent = nullptr);
    ~frmConnectionProfiles() override;

    // The connection the usage check of a delete runs on (none: a delete
    // cannot be checked and keeps its profile).
    void setDBConn(mrv::brennix::C_DBConnection* connection) { conn_ = connection; }
    // Binds the camera record and builds the window from it; once, before
    // the window is shown.
    void DBCam(mrv::brennix::C_DBCam* record);

    // The id the next added profile gets.
    std::int32_t nextNewId() const { return nextNewId_; }
    // The TV standard the lists are built for (0 PAL, 1 NTSC).
    std::uint8_t standard() const { return standard_; }

    // Row values as last shown (-1: the profile does not set it).
    enum RowValue { RvStream, RvResolution, RvFrameRate, RvCompression, RvRemote, RvDispatch };
    static int rowValue(const QTreeWidgetItem* row, RowValue which);
    static QString rowKey(const QTreeWidgetItem* row);

    // The actions of the image buttons and of a row click.
    void Add();
    void Save();
    void Delete();
    void RowClick(QTreeWidgetItem* row);

    QLabel* lblProfiles = nullptr;
    QTreeWidget* lvwCxProfiles = nullptr;
    QLineEdit* txtName = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QComboBox* cmbStreamType = nullptr;
    QComboBox* CmbQu = nullptr;
    QSpinBox* udFR = nullptr;
    QComboBox* cbofps = nullptr;
    QSpinBox* udCompression = nullptr;
    QCheckBox* chkDefForRemote = nullptr;
    QCheckBox* chkDispatcher = nullptr;
    QCheckBox* chkStreamType = nullptr;
    QCheckBox* chkQu = nullptr;
    QCheckBox* chkFR = nullptr;
    QCheckBox* chkCompression = nullptr;
    QPushButton* Cmd_end = nullptr;

private:
    struct Values;

    void applyEnabling();
    void fillList();
    void showProfile(QTreeWidgetItem* row, const mrv::brennix::C_CxProfile& profile);
    // The values of the controls, or false (with the reason) when one that
    // the profile is to set has nothing chosen.
    bool controlValues(Values& out) const;
    void putValues(QTreeWidgetItem* row, mrv::brennix::C_CxProfile& profile, const Values& values);
    void writeLog(std::int32_t id, const QString& name) const;
    QString cameraName() const;
    std::uint8_t cameraCompression() const;

    mrv::brennix::C_DBCam* record_ = nullptr;
    mrv::brennix::C_DBConnection* conn_ = nullptr;
    std::unique_ptr<mrv::quillon::C_Cam> cam_;
    std::uint8_t standard_ = 0;
    std::int32_t nextNewId_ = -1;
    QStringList resolutions_;
};

} // namespace mrv::client
