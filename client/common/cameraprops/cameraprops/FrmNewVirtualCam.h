#pragma once
// The virtual camera wizard: adds one of the suite's own virtual cameras (a
// camera record of the brand "MORVANE" at localhost:8088, whose picture the
// local video service composes). Step 1 chooses the kind (a saved view, a
// camera with pictures laid over it, pictures shown as a camera, or a camera
// re-encoded) and its source and builds the record; step 2 shows the
// camera's property pages on it; End stores it. It only adds: stored
// virtual cameras are edited as any other camera.
#include "camera/C_DBCam.h"

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class CameraPropertiesWindow;

namespace virtualcam {

enum Kind : int { VirtualMatrix = 0, DynamicOverlay = 1, Synthetic = 2, Transcoded = 3 };
// The model name of a kind ("MORVANE Virtual Matrix" ...).
QString ModelName(int kind);
// Whether the database generation offers the kind.
bool Offered(int kind, int version, int revision);
// The record's identifier of a source: kind byte (1 matrix, 2 overlay,
// 3 transcoded), three zero bytes, the code's high and low byte, two zero
// bytes; all zero for the synthetic camera.
std::array<std::uint8_t, 8> SourceId(int kind, std::int32_t code);
// The camera's name: the model without "MORVANE ", and for a kind with a
// source " [source]".
QString CameraName(int kind, const QString& sourceText);
// A Windows colour value (red in the low byte).
std::int32_t ColorValue(const QColor& c);

} // namespace virtualcam

class FrmNewVirtualCam : public QWidget {
    Q_OBJECT
public:
    explicit FrmNewVirtualCam(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    ~FrmNewVirtualCam() override;

    // Run after the camera was stored (the camera manager's m_New and
    // FillCamGroups), once, before the wizard closes.
    std::function<void()> saved;
    // Picks a picture file: the chosen path, "" when cancelled. The shared
    // file dialog unless a test sets another.
    std::function<QString(QWidget* owner, const QString& initDir, const QString& filter)> browse;
    // The tick count written into a transcoded camera's options.
    std::function<std::int32_t()> tickCount;

    mrv::brennix::C_DBCam& record() { return record_; }
    CameraPropertiesWindow* properties() const;

    QComboBox* cboModel = nullptr;
    QComboBox* cboVMGroupList = nullptr;
    QComboBox* cboDOCamList = nullptr;
    QComboBox* cboTransCamList = nullptr;
    QLineEdit* txtBitmap = nullptr;
    QLineEdit* txtRefreshTime = nullptr;
    QPushButton* cmdBrowseBitmap = nullptr;
    QPushButton* picMaskColor = nullptr;
    QLineEdit* txtSynBitmap = nullptr;
    QLineEdit* txtSynRefreshTime = nullptr;
    QPushButton* cmdSynBrowseBitmap = nullptr;
    QLineEdit* txt_ip = nullptr;
    QLineEdit* txt_port = nullptr;
    QLineEdit* txt_usr = nullptr;
    QLineEdit* txt_pwd = nullptr;
    QPushButton* Cmd_detect = nullptr; // disabled: nothing to detect
    QPushButton* Command1 = nullptr;   // disabled: no address to assign
    QPushButton* CmdBack = nullptr;
    QPushButton* Cmd_next = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;
    QColor maskColor{255, 0, 255};

    // Selects the kind, as choosing it in cboModel does.
    void SelectModel(int index);
    void Cmd_next_Click();
    void Cmd_end_Click();
    void BrowseBitmap(bool synthetic);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fillSources(QComboBox* list, bool views);
    // Builds the record from the kind's source; false (Next stays off) when
    // nothing is chosen or the model cannot be stored.
    bool buildRecord(int kind, QComboBox* list);
    bool FillSyntheticCam();
    void sourceChosen(QComboBox* list);
    void ShowPropertiesPage();

    mrv::brennix::C_DBConnection& db_;
    mrv::brennix::C_DBCam record_;
    std::unique_ptr<mrv::quillon::C_Cam> driver_;
    QPointer<CameraPropertiesWindow> props_;
    QStackedWidget* stack_ = nullptr;
    QStackedWidget* options_ = nullptr;
    QLabel* imgModel = nullptr;
    QWidget* step1_ = nullptr;
    int kind_ = virtualcam::VirtualMatrix;
};

} // namespace mrv::client
