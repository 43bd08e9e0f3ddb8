#pragma once
// The map dialog: a new map on the map a map window shows, or the name and
// picture of the shown map. The picture picked is copied into the
// installation's "Maps" folder and stored by its bare name there. Root
// sets the users' rights on the map on a second tab (from database level 70,
// with logins on). Modeless; the map window stays disabled until it closes,
// and shows the change at once after OK.
#include <QDialog>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

namespace mrv::privs {
class frmprivs;
}

namespace mrv::client {

class frmMaps;

class frmAddMapToMap : public QDialog {
    Q_OBJECT
public:
    explicit frmAddMapToMap(QWidget* owner = nullptr);
    ~frmAddMapToMap() override;

    // The map window that opened it: reloaded and enabled again at the end.
    QPointer<frmMaps> frm;
    // Set before MapID: edit the map MapID (else a new map on it).
    void setEditMode(bool on) { editMode_ = on; }
    bool EditMode() const { return editMode_; }
    // The parent map (new) or the map edited; in edit mode its row fills
    // the boxes.
    void setMapID(std::int16_t id);
    std::int16_t MapID() const { return mapId_; }
    // The window's caption when opened (the edited map's name).
    QString MapNm;
    bool Cancel() const { return cancel_; }

    void ShowTab(const QString& key);
    // OK as the button does: true when the map was stored (the dialog then
    // closes).
    bool cmdOK_Click();
    void cmdCancel_Click();
    // The picture button.
    void Command1_Click();

    // The file picker (an Open dialog unless replaced): the file chosen, ""
    // when cancelled.
    std::function<QString(QWidget* parent, const QString& start)> pickFile;

    QTabBar* Tab_props = nullptr;
    QWidget* picGen = nullptr;
    QWidget* picprivs = nullptr;
    QWidget* tab_privs = nullptr;
    QLineEdit* txtName = nullptr;
    QLineEdit* txtPath = nullptr;
    QPushButton* Command1 = nullptr;
    QLabel* imgPreview = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;
    mrv::privs::frmprivs* privs() const { return privs_; }
    // The new map's id after OK (-1 before).
    std::int32_t newMapId() const { return newId_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void loadPreview(const QString& path);
    void fieldLeft(QLineEdit* box);
    void Form_Unload();
    void log(std::int32_t id, const QString& text) const;
    QString caption() const;

    bool editMode_ = false;
    std::int16_t mapId_ = -1;
    bool cancel_ = false;
    bool stored_ = false;
    bool unloaded_ = false;
    bool filling_ = false;
    std::int32_t newId_ = -1;
    mrv::privs::frmprivs* privs_ = nullptr;
};

} // namespace mrv::client
