#pragma once
// The motion detection window of one camera: its analysis profiles (name,
// zones, threshold, algorithm), the zone editor over the live picture and
// the motion test with its level graph. Everything is edited in the list
// rows; OK writes the camera record object only (the camera window stores
// it and tells the recording service), Cancel leaves the record as it was.
#include "camerapages/MotionProfile.h"

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QColor;
class QPainter;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSoundEffect;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class CMorvaneVideoDec;

namespace mrv::brennix {
class C_DBCam;
}
namespace mrv::quillon {
class C_Cam;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::client {

class CMRVM4Dib;
class frmDetmov;

// A zone's look: the selection colour with the picture under it drawn over
// at 150 of 255 (about 59 % picture).
void DetmovBlend(QPainter& painter, const QImage& picture, const QRect& source, const QRect& target,
                 const QColor& highlight);
// The decoded frame stretched over the whole picture by dropping pixels.
bool DetmovStretch(QImage& picture, const QImage& decoded);

// The picture area: the last frame stretched over it, the zone boxes above.
class DetmovPicture : public QWidget {
    Q_OBJECT
public:
    explicit DetmovPicture(frmDetmov& owner, QWidget* parent);
    // The picture the zones show (W x H; null before the first frame).
    const QImage& picture() const { return picture_; }
    QImage& picture() { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    frmDetmov& owner_;
    QImage picture_;
};

// One zone: the picture under it tinted with the selection colour. The
// selected box carries a frame whose edges and corners resize it; a drag
// anywhere else moves it. Moves and resizes stay inside the picture.
class ZoneBox : public QWidget {
    Q_OBJECT
public:
    ZoneBox(frmDetmov& owner, int index, QWidget* parent);
    int index() const { return index_; }
    bool inUse = false;
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // Border width of the sizing frame (0 while not selected).
    int border() const { return selected_ ? kFrame : 0; }
    static constexpr int kFrame = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum Edge { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int edgesAt(const QPoint& p) const;

    frmDetmov& owner_;
    int index_;
    bool selected_ = false;
    QPoint grab_;
    int resizing_ = None;
    bool moving_ = false;
};

// The level graph: one bar per level, the threshold line dragged with the
// left button, a marker that turns red above the threshold.
class DetmovGraph : public QFrame {
    Q_OBJECT
public:
    explicit DetmovGraph(frmDetmov& owner, QWidget* parent);
    QImage& bars() { return bars_; }
    void clearBars();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    frmDetmov& owner_;
    QImage bars_;
};

class frmDetmov : public QDialog {
    Q_OBJECT
public:
    explicit frmDetmov(QWidget* parent = nullptr);
    ~frmDetmov() override;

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
    DetmovPicture* Pic = nullptr;
    DetmovGraph* PicGraph = nullptr;
    QFrame* Sh = nullptr;     // threshold line
    QLabel* Shape2 = nullptr; // level marker
    QLabel* Img = nullptr;    // placeholder until the first picture
    mrv::camctrl::CMorvaneCamCtrl* CamImg = nullptr;
    QPushButton* Cmd_Ok = nullptr;
    QPushButton* Cmd_cancel = nullptr;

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
    float threshold() const { return threshold_; }

    // Zone editor. AddZone gives the new box's index, or -1 when the
    // picture already has the most zones the motion filter takes.
    int AddZone();
    void RemoveZone(int index);
    void RemoveAllZones();
    // 255 selects none.
    void SelectZone(int index);
    int selectedZone() const { return selected_; }
    ZoneBox* zone(int index) const;
    int zoneSlots() const { return static_cast<int>(zones_.size()); }
    // The boxes shown, in index order.
    std::vector<ZoneBox*> shownZones() const;
    // A box at `topLeft` (picture units), its size kept, pushed inside.
    void MoveZone(ZoneBox& box, QPoint topLeft);
    // A box's new geometry from the sizing frame, kept inside the picture.
    void ResizeZone(ZoneBox& box, QRect geometry);
    bool dragLocked() const { return dragLock_; }
    void Tb_ButtonClick(int button);
    // Inner size of the picture area.
    int picW() const;
    int picH() const;

    // Live picture.
    void CamImg_OnNewImage();
    // A decoded frame drawn as the window draws each new frame (the
    // benchmark and the tests feed frames this way too).
    bool ShowFrame(const QByteArray& frame);
    void RepaintZones();
    std::uint8_t decoderFormat() const { return format_; }
    bool decoderInitialised() const { return decoderReady_; }
    int decoderInitialisations() const { return initialisations_; }
    QString mediaUrl() const { return mediaUrl_; }

    // Motion test.
    void StartTest();
    void StopTest();
    void ResetTest();
    bool testRunning() const;
    void CamImg_OnMetaData(const QByteArray& data);
    void PicGraph_MouseMove(Qt::MouseButtons buttons, int y);
    void placeThresholdLine(float threshold);
    int graphCursor() const { return graphX_; }
    bool markerRed() const { return markerRed_; }
    int beeps() const { return beeps_; }
    // The block the last test start handed the filter.
    QByteArray lastFilterBlock() const { return lastBlock_; }

protected:
    void done(int result) override;

private:
    void bindLivePicture();
    void addRow(const QString& key, const QString& name, const QString& tag);
    void setRowFromEditor(QTreeWidgetItem* row, const QString& key);
    void logCamera(std::int32_t id, const QStringList& head);
    void stopTestFirst();
    void beep();
    void unload();

    mrv::quillon::C_Cam* cam_ = nullptr;
    std::unique_ptr<mrv::quillon::C_Cam> ownCam_;
    mrv::brennix::C_DBCam* record_ = nullptr;
    float threshold_ = 0;
    std::vector<ZoneBox*> zones_;
    int selected_ = -1;
    bool dragLock_ = false;
    std::vector<int> shownAtTest_;
    std::uint8_t format_ = 0;
    bool decoderReady_ = false;
    int initialisations_ = 0;
    std::unique_ptr<CMorvaneVideoDec> decoder_;
    std::unique_ptr<CMRVM4Dib> dib_;
    QString mediaUrl_;
    int graphX_ = 0;
    bool markerRed_ = false;
    int beeps_ = 0;
    QByteArray lastBlock_;
    QSoundEffect* sound_ = nullptr;
    bool unloaded_ = false;
};

} // namespace mrv::client
