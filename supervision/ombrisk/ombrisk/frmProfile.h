#pragma once
// The supervision profiles: named schedules (minutes, hours, weekdays, days
// of the month) a health monitor runs on, kept in table supprof. Profiles 1
// to 7 are the installation's own and stay as they are; the others are
// added, changed and deleted here. OK replaces the user profiles in one
// transaction and tells the supervision service.
#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::ombrisk {

class frmProfile : public QDialog {
    Q_OBJECT
public:
    explicit frmProfile(QWidget* parent = nullptr);
    ~frmProfile() override;

    // Whether a schedule text ("minutes#hours#weekdays#days of the month",
    // each "*" or a list of numbers and ranges) is one the service reads.
    static bool CheckSchedule(const QString& schedule);
    // The schedule text of the four boxes (an empty box is "*").
    QString Schedule() const;

    void Add();
    void Change();
    void Delete();
    // OK: false (window open, table unchanged) when the save failed.
    bool Save();
    // The row position chosen by OK; -1 when none was selected or the
    // window was left without OK.
    int SelIndex() const { return selIndex_; }

    QTreeWidget* lvwProfiles = nullptr;
    QLineEdit* txtProfnm = nullptr;
    QLineEdit* txtProfMin = nullptr;
    QLineEdit* txtProfHour = nullptr;
    QLineEdit* txtProfds = nullptr;
    QLineEdit* txtProfdm = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* Cmd_cancel = nullptr;

private:
    void fill();
    void rowClicked(QTreeWidgetItem* row);
    void clearBoxes();
    bool reserved(const QTreeWidgetItem* row) const;
    bool checked(const QString& schedule);

    int selIndex_ = -1;
};

} // namespace mrv::ombrisk
