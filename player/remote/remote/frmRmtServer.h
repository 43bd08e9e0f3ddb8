#pragma once
// The list of remote recording servers (table rmtsrvrs) and the choice of
// one: an entry of the list, or a server typed into the fields, which the
// dialog offers to save. The caller reads HOST (empty: nothing chosen),
// Port and Password once the dialog is hidden. Saved passwords are kept
// scrambled and never shown: an entry's password stays in the item, and
// fills the masked password box only when the entry is taken.
#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::player {

class frmRmtServer : public QDialog {
    Q_OBJECT
public:
    explicit frmRmtServer(QWidget* parent = nullptr);

    QString HOST() const { return host_; }
    std::int32_t Port() const { return port_; }
    QString Password() const { return password_; }

    // Saves the typed server after asking; true lets the dialog close.
    bool UpdateData();

    // The stored form of a password (empty: none), and the password of a
    // stored value; a value not in the stored form is the password itself.
    static QString ProtectPassword(const QString& password);
    static QString UnprotectPassword(const QString& stored);

    // The port a new server and an entry without one get: the site's
    // publishing port (setting PUBPORT), kDefaultPort where none is set.
    static constexpr int kDefaultPort = 900;
    static QString sitePort();

    QLabel* Label3 = nullptr;
    QTreeWidget* LvwServers = nullptr;
    QPushButton* Command1 = nullptr;
    QGroupBox* Frame1 = nullptr;
    QLineEdit* TxtNm = nullptr;
    QLineEdit* txtUrl = nullptr;
    QLineEdit* txtPortSvc = nullptr;
    QLineEdit* TxtPwd = nullptr;
    QPushButton* cmdAccept = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    // Cancel, Escape and the frame's close box: no server chosen.
    void reject() override;

private:
    void load();
    void takeSelected(QTreeWidgetItem* item);
    void deleteSelected();
    void accept() override;
    void fitColumns();

    QString host_;
    QString password_;
    std::int32_t port_ = 0;
};

} // namespace mrv::player
