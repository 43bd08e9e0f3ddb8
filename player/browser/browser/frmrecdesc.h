#pragma once
// The description panel of a recording being browsed, the left column of the
// navigator window: the recording's type, camera with its model's icon,
// start, end, duration, frames, protection with the key that checks it and
// expiry; a toolbar of the host's commands (AVI start and end marks, export,
// back, home); and under the information a player of the same recording
// (m_RecVideoPlayer) docked in the panel. The panel only shows and reports:
// the host navigates, exports and checks.
//
// How a host embeds it:
//   auto* desc = new frmrecdesc(host);        // a child: no frame, no caption
//   desc->setId(recId);                        // before binding: the player's camera row and rights
//   desc->setInvertAspectRatio(portrait);      // lays the player out again
//   desc->setCameraName(...); desc->setCameraBrand(...); desc->setCameraModel(...);  // brand first
//   desc->setRectype(...); desc->setCadTime(...); desc->setWm(...);
//   desc->setRecDSC(recording);                // the host owns the recording and keeps it open
//   desc->setFrames(recording.TotalFrames());
//   desc->move(0, toolbarHeight); desc->resize(desc->width(), clientHeight - toolbarHeight);
//   connect(desc, &frmrecdesc::Home, ...);     // Back, AviIni, AviFin, ExportToAvi, Home, CheckWm
//   desc->GotoFrame(n);                        // the player follows the selected cell
// The host forwards GoToDate, GoToDateUTC and SyncMaster to m_RecVideoPlayer,
// and, since the main window's list asks its windows by name, also the
// property Playing and the invokables PausePlayBackFromSlave and
// StartPlayBackFromSlave (a playing master is paused while another window
// closes); Synched of the embedded player always reads false. The host disables the
// "back" key (button("back")) by its own history. The panel (and its player)
// must go before the recording it shows: delete the panel first, or bind
// another recording.
#include <QWidget>

#include <cstdint>

class QAction;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QToolBar;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::player {

class frmMosaicPlayer;

class frmrecdesc : public QWidget {
    Q_OBJECT
public:
    // The panel's design size; it is made as wide as its keys need when the
    // style's are wider. A host keeps the width and gives the height.
    static constexpr int kWidth = 319;
    static constexpr int kHeight = 573;

    explicit frmrecdesc(QWidget* parent = nullptr);
    ~frmrecdesc() override;

    // recs.id of the recording, handed to the embedded player.
    void setId(std::int32_t id);
    std::int32_t id() const { return id_; }
    // Portrait pictures: the player's picture is 4/3 of the width high
    // instead of 3/4.
    void setInvertAspectRatio(bool invert);
    bool InvertAspectRatio() const { return invert_; }
    // The frame count, thousands grouped by the locale, at least two digits.
    void setFrames(double frames);
    // The embedded player shows frame `frame` (slider and clock follow).
    void GotoFrame(std::int32_t frame);
    // Binds the host's open recording: the player shows it, the times and
    // the duration are filled (the row's of setId, as the list shows them;
    // the files' where the row has none) and the export keys enabled.
    void setRecDSC(mrv::brennix::CRecording& rec);
    mrv::brennix::CRecording* RecDSC() const { return rec_; }
    // Kept for setCameraModel, which needs both.
    void setCameraBrand(const QString& brand) { brand_ = brand; }
    // An empty name shows as unknown.
    void setCameraName(const QString& name);
    QString CameraName() const;
    void setCameraModel(const QString& model);
    // Types 0 to 3 show their icon and name; another keeps the name shown.
    void setRectype(std::int32_t type);
    void setCadTime(const QString& text);
    // Protected recordings enable the check key.
    void setWm(bool protectedRec);

    // A toolbar key by its name: "ini", "end", "export", "back", "home".
    QAction* button(const QString& key) const;
    // The frame count as setFrames shows it.
    static QString FramesText(double frames);

    QToolBar* tlbToolBar = nullptr;
    QGroupBox* fraInfo = nullptr;
    QLabel* imgRecType = nullptr;
    QLabel* lblRecType = nullptr;
    QLabel* imgCamera = nullptr;
    QLabel* lblCamera = nullptr;
    QLabel* lblInitTime = nullptr;
    QLabel* lblEndTime = nullptr;
    QLabel* lblDuration = nullptr;
    QLabel* lblFrames = nullptr;
    QLabel* lblWM = nullptr;
    QPushButton* Cmd_CheckWm = nullptr;
    QProgressBar* Pb = nullptr;
    QLabel* lblCadTime = nullptr;
    // Owned by the panel; read by the host to forward GoToDate, GoToDateUTC,
    // SyncMaster and Synched.
    frmMosaicPlayer* m_RecVideoPlayer = nullptr;

signals:
    void Back();
    void AviIni();
    void AviFin();
    void ExportToAvi();
    void Home();
    void CheckWm();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange();
    // Places the docked player under the information; MaxParent follows the
    // panel's parent in every case.
    void layoutPlayer();

    std::int32_t id_ = 0;
    bool invert_ = false;
    QString brand_;
    mrv::brennix::CRecording* rec_ = nullptr;
};

} // namespace mrv::player
