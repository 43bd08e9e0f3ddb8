#pragma once
// The navigator window: one recording as a mosaic of thumbnails (at most
// 15 x 10 cells right of the description panel), zoomed by a double click
// or Enter into the span up to the next cell, stepped back through a ring of
// levels, with the marks of an AVI span and its two exports (as recorded,
// re-encoded). It is one of the three playback windows: the play-mode keys
// hand its recording to the player or the smart search, and it joins the
// main window's list of playback windows while it lives. Opened without a
// main window it stays on top and its closing ends the program.
#include "navigator/NavigatorModel.h"

#include "playback/PlaybackWindow.h"

#include "avi/AviRecoder.h"
#include "avi/CompressionOptions.h"
#include "avi/RecordingEvents.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QToolBar;

namespace mrv::brennix {
class CRecording;
}
namespace mrv::avi {
class AviExporter;
}
namespace mrv::client {
class PopupMenu;
}
namespace mrv::player {
class frmprogress;
class frmrecdesc;
}

namespace mrv::navigator {

class MosaicPicture;

class frmmosaico : public QWidget, public mrv::player::PlaybackWindow {
    Q_OBJECT
    // The names the playback windows of the main window's list ask one
    // another by: the navigator may lead through its embedded player,
    // never follow.
    Q_PROPERTY(bool SyncMaster READ SyncMaster WRITE setSyncMaster)
    Q_PROPERTY(bool Synched READ Synched WRITE setSynched)
public:
    explicit frmmosaico(QWidget* parent = nullptr);
    ~frmmosaico() override;

    // The screen the grid of cells is laid out for (the primary screen's
    // size unless a test sets another).
    static void setScreenSizeSource(std::function<QSize()> source);

    // Playback window.
    QWidget* playbackWidget() override { return this; }
    bool LoadRecording(std::int32_t recId) override;
    void setRecID(std::int32_t id) override { RecID = id; }
    void setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec) override;
    void GoToDate(std::int64_t localFileTime) override;
    void GoToDateUTC(std::int64_t utcFileTime) override;
    bool SyncMaster() const;
    void setSyncMaster(bool on);
    bool Synched() const { return false; }
    void setSynched(bool) {}

    // Controls, by the names the other parts of the player use.
    QToolBar* tlbPlayMode = nullptr;
    MosaicPicture* picMosaic = nullptr;
    // The description panel docked at the left edge under the toolbar.
    QPointer<mrv::player::frmrecdesc> m_frmdesc;
    // The pop-up menus "EXPORT" and "EXPORTINI".
    mrv::client::PopupMenu* m_PUM = nullptr;
    QAction* key(const QString& name) const;

    // The levels, cells, selection and marks.
    NavigatorModel* model() const { return model_.get(); }
    mrv::brennix::CRecording* recording() const { return rec_.get(); }
    // Releases the recording to a window taking it over.
    std::unique_ptr<mrv::brennix::CRecording> takeRecording();

    // What the window keeps of the recording bound.
    std::int32_t RecID = -1;
    QString m_FileName;
    std::int16_t m_CameraCode = 0;
    QString m_CameraName;
    std::uint8_t m_RecType = 0;
    QString m_Nmx;
    bool m_HasAudio = false;
    bool m_SwitchingMode = false;
    bool m_InvertAspectRatio = false;
    // Text of the expiry as the panel shows it.
    QString CadTimeText;
    bool WatermarkOn = false;
    const mrv::avi::RecordingEvents& events() const { return events_; }

    // The panel's commands.
    void Back();
    void Home();
    void AviIni();
    void AviFin();
    void ExportToAvi();
    void CheckWm();
    // A cell chosen: selected, the panel's player following it.
    void SelectCell(int k);
    // The span of cell k as a new level (false: a single frame, or the
    // level could not be shown).
    bool ZoomCell(int k);
    void CancelAviMarks();
    // A pop-up menu item chosen (0: none).
    void ExportMenuCommand(int item);
    // The exports (false when nothing was written).
    bool ExportAviFileEx();
    bool ExportAviRecoded();
    // The right-click menu of a cell, shown after selecting it.
    void ShowCellMenu(int k);
    // The expiry text of a cadtime value (0 or null: empty; negative: a UTC
    // time stored negated).
    static QString ExpiryText(const QVariant& cadtime);
    // Where the exports' save dialog starts: the folder of the last export
    // of this run, else the user's videos folder, else the home folder.
    static QString ExportFolder();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The window sees the keys before its controls do, wherever the focus is.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void BuildExportMenus();
    void PlayModeKeyClick(const QString& name);
    bool readRow(QString* file, QString* brand, QString* model, QVariant* cadtime, QString* wm);
    bool bind(const QString& brand, const QString& model, const QVariant& cadtime, const QString& wm);
    void loadFailed();
    void closeFromCode();
    // Runs `fill` (a level of the model) with the window disabled and the
    // progress shown; a failure is told in a box.
    bool ShowInterval(const std::function<bool()>& fill);
    void followSelection();
    // An arrow key or Enter for the cells; false for other keys.
    bool cellKey(int key);
    void writeUserLog(std::int32_t id, const QString& text) const;
    // A UTC FILETIME as the user log writes it, in local time.
    static QString logTime(std::int64_t utc);
    // The user-log entry of a recording bound.
    void writeOpened() const;
    QString askSaveName(const QString& proposed);
    void beginExport();
    void endExport();
    void CleanUp(bool closing);
    // The description panel (frmmosaicoPanel.cpp).
    void createPanel();
    int panelWidth() const;
    void fillPanel(const QString& brand, const QString& model);
    void deletePanel();
    void layoutPanel();
    void setPanelBackEnabled(bool enabled);
    void panelGotoFrame(std::int32_t frame);
    void panelGoToDate(std::int64_t fileTime, bool utc);

    std::unique_ptr<mrv::brennix::CRecording> rec_;
    std::unique_ptr<NavigatorModel> model_;
    mrv::avi::RecordingEvents events_;
    std::unique_ptr<mrv::avi::AviExporter> exporter_;
    std::unique_ptr<mrv::avi::AviRecoder> recoder_;
    mrv::avi::CompressionOptions compression_;
    QString lastRecodedName_;
    std::uint8_t remoteScale_ = 255, remoteQuality_ = 255;
    bool cleanedUp_ = false;
    // A level filling or an export running: the window stays open.
    bool busy_ = false;
};

// Makes the navigator the window of the mosaic mode wherever the player
// opens one (the recordings list, the start, the play-mode keys).
void RegisterNavigatorWindow();

} // namespace mrv::navigator
