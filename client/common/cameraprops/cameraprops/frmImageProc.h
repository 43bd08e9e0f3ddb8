#pragma once
// The image-processing page of the camera properties: a live picture of the
// camera on the left with the settings applied, the image-processing dialog
// on the right. A change in the dialog reaches the picture at once, but only
// after the stream's first picture, which first gets the stored settings;
// RefreshData copies the dialog's settings into the record. The stream starts
// when the page is first shown: a properties window whose image tab is never
// chosen opens no connection to the camera.
#include "cameraprops/PropertyPage.h"

#include <QSize>

#include <memory>

class QFrame;
class QLabel;

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}
namespace mrv::player {
class frmImageProcCV;
}

namespace mrv::client {

class frmImageProc : public PropertyPage {
    Q_OBJECT
public:
    explicit frmImageProc(QWidget* parent = nullptr);
    ~frmImageProc() override;

    bool firstPictureSeen() const { return firstPicture_; }
    mrv::camctrl::CMorvaneCamCtrl* camControl() const { return CamImg; }
    // Null once the dialog was closed.
    mrv::player::frmImageProcCV* dialog() const { return m_frmImageProcCV; }

    QWidget* Pic = nullptr;
    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;

protected:
    void bindCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void newImage();
    void placeDialog();
    void fitPicture();
    void startStream();

    mrv::camctrl::CMorvaneCamCtrl* CamImg = nullptr;
    mrv::player::frmImageProcCV* m_frmImageProcCV = nullptr;
    // The driver made here when the host gave none.
    std::unique_ptr<mrv::quillon::C_Cam> ownCam_;
    bool firstPicture_ = false;
    QSize pictureSize_; // of the connection's pictures, invalid before its first
    QString mediaType_; // the stream waiting for the page to show
    QString mediaUrl_;
};

} // namespace mrv::client
