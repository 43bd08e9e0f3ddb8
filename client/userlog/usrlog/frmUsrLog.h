#pragma once
// The user log viewer: the entries of the user action log between two
// dates, one line per entry with its category's icon, its time and its
// message text, filtered by the programs that wrote them (client, player,
// alarm console, scheduler, supervision console), sortable by column, with
// the export. Opening, filtering and closing it are logged themselves.
#include <QDate>
#include <QHash>
#include <QWidget>

#include <cstdint>

class QCheckBox;
class QDateEdit;
class QToolButton;
class QTreeWidget;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::usrlog {

class frmUsrLog : public QWidget {
    Q_OBJECT
public:
    explicit frmUsrLog(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    ~frmUsrLog() override;

    // Fills the list from the dates and check boxes.
    void LoadLog();
    // The alarm console's texts of the active language: 0 loaded, -1 not
    // (an error box says so; alarm entries then show no message text).
    std::int16_t LoadAlarmLanguage();
    void FreeAlarmLanguage();
    // The message text of an event id: the alarm console's for category 4,
    // the program's own otherwise.
    QString GetmlStringLog(std::int32_t id, std::int16_t category) const;

    QDateEdit* DTPicker1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QCheckBox* chkcams = nullptr;
    QCheckBox* chkrecs = nullptr;
    QCheckBox* chkalarms = nullptr;
    QCheckBox* chksched = nullptr;
    QCheckBox* chkSup = nullptr;
    QToolButton* CmdExport = nullptr;
    QTreeWidget* lvwlog = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void filterChanged();
    void columnClicked(int column);
    void CmdExport_Click();

    mrv::brennix::C_DBConnection& connection_;
    QHash<std::int32_t, QString> alarmTexts_;
    bool alarmLoaded_ = false;
    QDate loadedStart_, loadedEnd_; // the dates of the list shown
    bool firstLoad_ = true;
    int sortedColumn_ = -1;
    bool sortedAscending_ = false;
    bool unloaded_ = false;
};

} // namespace mrv::usrlog
