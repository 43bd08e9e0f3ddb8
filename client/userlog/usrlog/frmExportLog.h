#pragma once
// The export of the user action log: every entry of a date range as one
// text line of a file (Windows-1252, CR LF), then, when the operator agrees,
// the removal of the exported entries from the log.
//
// Line: "dd/mm/yyyy hh:mm:ss" TAB user (10 characters) TAB source (30
// characters) TAB the message text of the event, with "%1", "%2" ... of the
// line replaced by the entry's arguments.
#include <QDate>
#include <QDialog>

#include <cstdint>
#include <functional>

class QDateEdit;
class QPushButton;

namespace mrv::userlog {
struct UserLogEntry;
}

namespace mrv::usrlog {

class frmExportLog : public QDialog {
    Q_OBJECT
public:
    explicit frmExportLog(QWidget* parent = nullptr);

    // Writes the export file of the dialog's range: 0, or -1 when the
    // operator cancelled or the export failed (shown in an error box).
    std::int16_t ExportLog();
    // Removes the entries of the dialog's range from the log.
    void RemoveRange();
    // The file the export goes to: a file dialog unless a test sets another
    // chooser (an empty path is a cancelled choice).
    void setFileChooser(std::function<QString()> chooser) { chooser_ = std::move(chooser); }
    const QString& exportedFile() const { return file_; }

    // One line of the export (without CR LF); empty for an entry of an older
    // version, which carries neither user nor source.
    static QString ExportLine(const mrv::userlog::UserLogEntry& entry);

    QDateEdit* DTPicker1 = nullptr;
    QDateEdit* DTPicker2 = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;

private:
    void Cmd_end_Click();
    QString chooseFile();

    std::function<QString()> chooser_;
    QString file_;
};

} // namespace mrv::usrlog
