#pragma once
// The dialog of a camera inside a view: which connection profile the view
// uses for it and its position among the view's cameras. The caller sets
// CamID (which lists the camera's profiles, the first selected), GrNm, the
// position's range and start, shows it modally and reads the choice unless
// m_Cancel is set.
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QSpinBox;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmcamgrpprops : public QDialog {
    Q_OBJECT
public:
    explicit frmcamgrpprops(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);

    // Loads the camera's name and connection profiles (text the profile's
    // name, item data its id) in the record's order.
    void setCamID(std::int16_t camera);
    std::int16_t CamID() const { return camera_; }
    // The view's name, for the dialog's own user-log lines.
    void setGrNm(const QString& name) { viewName_ = name; }

    // What the operator chose: nothing when cancelled; the profile's id (-1
    // when the camera has none) and the position.
    struct Choice {
        bool chosen = false;
        std::int32_t profileId = -1;
        std::int32_t position = 0;
    };
    // Shows the dialog modally for `camera` in view `viewName`, starting at
    // `position` (1 to `maxPosition`) and the profile named `profileName`
    // (the first when none has that name).
    static Choice Ask(mrv::brennix::C_DBConnection& connection, QWidget* parent, std::int16_t camera,
                      const QString& viewName, std::int32_t position, std::int32_t maxPosition,
                      const QString& profileName,
                      std::function<void(std::int32_t event, const QString& text)> writeUserLog = {});

    QComboBox* cmbProfile = nullptr;
    QSpinBox* udPosition = nullptr;
    // True after Cancel or the close box.
    bool m_Cancel = false;
    // Where the dialog's own user-log lines go: each change of the profile or
    // the position while the dialog is shown (event 5065).
    std::function<void(std::int32_t event, const QString& text)> writeUserLog;

    // Cancel and the close box.
    void reject() override;

private:
    void logChange(const QString& what);

    mrv::brennix::C_DBConnection& db_;
    std::int16_t camera_ = -1;
    QString cameraName_;
    QString viewName_;
};

} // namespace mrv::client
