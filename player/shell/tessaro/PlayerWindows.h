#pragma once
// The windows of the player that the main window and the start-up drive
// (the recordings list, the search pane, the playback windows, the remote
// server, edge storage and camera clip dialogs), each with the members the
// shell uses. They show what the shared database and the recording reader
// give; browsing, playback and downloads themselves are not built yet.
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <cstdint>

class QLabel;
class QLineEdit;
class QSpinBox;
class QTreeWidget;

namespace mrv::player {

// The recordings list: one row per recording of table recs the user may see
// (types by privilege bits 7..10), keyed "R<id>".
class frmrecording : public QWidget {
    Q_OBJECT
public:
    explicit frmrecording(QWidget* parent = nullptr);

    // Reloads the list; the start-up SELECT filter applies while the list
    // has no filter of its own.
    void RefreshRecordings(const QString& filter = QString());
    void DeleteRecordings();
    void DownloadRecordings();
    void ShowTimeLine();
    void ShowRecInfo();
    // Ids in list order (tests and the tool).
    QList<std::int32_t> ids() const;

    QTreeWidget* lvRecs = nullptr;
};

// The search pane beside the list while the find key is down.
class frmSearch : public QWidget {
    Q_OBJECT
public:
    explicit frmSearch(QWidget* parent = nullptr);
    void setParentForm(QWidget* form) { parentForm_ = form; }
    QWidget* ParentForm() const { return parentForm_; }
    // Fills the camera list.
    void LoadInfo();

    QTreeWidget* lvCams = nullptr;

private:
    QPointer<QWidget> parentForm_;
};

// A playback window (single, mosaic or smart search): the recording's first
// picture and its fields. It joins the main window's collection of player
// windows while it lives; closed with no main window, it ends the program.
class frmPlayerWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Single, Mosaic, SmartSearch };
    explicit frmPlayerWindow(Kind kind, QWidget* parent = nullptr);
    ~frmPlayerWindow() override;

    // False when the row or its recording cannot be read.
    bool LoadRecording(std::int32_t recId);
    // Moves to the moment (FILETIME) of an instant replay.
    void GoToDateUTC(std::int64_t fileTime) { position_ = fileTime; }
    std::int64_t position() const { return position_; }
    Kind kind() const { return kind_; }
    const QImage& picture() const { return picture_; }

    QLabel* picPlayer = nullptr;
    QLabel* lblInfo = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Kind kind_;
    QImage picture_;
    std::int64_t position_ = 0;
};

// Opens recording `recId` in the window recopenmode names (always the single
// window for a replay); false when it cannot be loaded.
bool OpenPlayerWindow(std::int32_t recId, bool rollback);

// The remote server dialog: HOST (empty when cancelled), Port, Password.
class frmRmtServer : public QDialog {
    Q_OBJECT
public:
    explicit frmRmtServer(QWidget* parent = nullptr);
    QString HOST() const;
    std::int32_t Port() const;
    QString Password() const;

    QLineEdit* txtHost = nullptr;
    QSpinBox* txtPort = nullptr;
    QLineEdit* txtPassword = nullptr;
};

// The recordings kept on cameras.
class frmEdgeStorage : public QDialog {
    Q_OBJECT
public:
    explicit frmEdgeStorage(QWidget* parent = nullptr);
    bool UpdatePending() const { return updatePending_; }

private:
    bool updatePending_ = false;
};

// The camera alarm clips.
class frmAlarms : public QWidget {
    Q_OBJECT
public:
    explicit frmAlarms(QWidget* parent = nullptr);

signals:
    void CloseQuery();
    void NewRecordings();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace mrv::player
