#pragma once
// What the two notice windows share: one notice in full, which monitor
// spoke, its type, time and description, and the data the monitor put into
// it (a disk unit's space figures, a camera, a recording file, a service, a
// server, or the list of every element a complete check covered).
// frmAdvise shows a row of the main window's list, frmAdviseRep a row of
// the log viewer.
//
// Every routine stops at the first field it cannot read, silently: what it
// filled stays, the rest stays empty.
#include <QDialog>
#include <QStringList>

#include <array>
#include <cstdint>

class QGroupBox;
class QLabel;
class QTreeWidget;

namespace mrv::ombrisk {

class AdviseView : public QDialog {
    Q_OBJECT
public:
    // The labels by name (tests and the window itself).
    QLabel* label(const char* name) const;

    std::array<QGroupBox*, 10> Frame1{};
    QTreeWidget* Lvw = nullptr;    // frame 7: cameras or servers
    QTreeWidget* lvwRec = nullptr; // frame 8: recording files
    QTreeWidget* lvwUnit = nullptr; // frame 9: disk units

    void ShowDiskInfo(const QString& msgInfo);
    void ShowCamDateInfo(const QString& msgInfo);
    void ShowCamIPInfo(const QString& msgInfo);
    void ShowCamVideoInfo(const QString& msgInfo);
    void ShowRecFileInfo(const QString& msgInfo);
    void ShowServiceInfo(const QString& msgInfo, std::uint8_t type);
    void ShowServerInfo(const QString& msgInfo);
    void FillCamList(const QString& msgInfo, const QString& monitor);
    void FillRecFileList(const QString& msgInfo);
    void FillUnitList(const QString& msgInfo);
    // "folder#name" of a path ("" when it has no separator).
    static QString SplitFilePath(const QString& path);
    // Sorts one of the three lists by a column (1-based), as a header click.
    void ColumnClick(QTreeWidget* list, int column);

    // A notice of another server than this computer's: the window shows the
    // server row (the server's name, or LOCALHOST for the key -1) instead of
    // giving its room to the rows below. Set before Load. The console itself
    // follows only its own service and opens every notice locally.
    void setRemote(bool remote) { remote_ = remote; }
    bool remote() const { return remote_; }
    void setServerKey(qint32 key) { serverKey_ = key; }

protected:
    // Ends a routine where a field is missing or does not read.
    struct Stop {};
    static constexpr int kTwips = 15; // twips per pixel
    // Field i of `fields`; Stop when there is none.
    static QString field(const QStringList& fields, int i);
    // A number 0 to 255; Stop for any other text.
    static int byteOf(const QString& text);

    // shareDecimals: the used and free shares with one decimal (the log's
    // report window) instead of whole numbers.
    AdviseView(QWidget* parent, bool shareDecimals);
    void CompactLayout();
    // Shows only frame `visible` of frames 0 to 6 (none for another value).
    void showMonitorFrame(int visible);
    // The detail routine of a monitor number (as text).
    void showDetails(const QString& monitor, const QString& msgInfo, std::uint8_t type);
    // The result list frame of a monitor.
    void showResult(const QString& monitor, const QString& msgInfo);

private:
    // A number in the locale's form or in C form; Stop for any other text.
    static double number(const QString& text);
    void camInfo(const QString& msgInfo, const char* nameLabel, const char* ipLabel);

    bool shareDecimals_;
    bool remote_ = false;
    qint32 serverKey_ = -1;
    int lastSortColumn_ = 0;
    bool lastAscending_ = false;
};

} // namespace mrv::ombrisk
