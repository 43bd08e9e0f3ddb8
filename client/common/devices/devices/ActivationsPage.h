#pragma once
// The activations page of a camera's and an I/O device's properties: the
// record's activations (a name and a packed activation value each), which
// the operator adds, replaces and deletes in a working list that goes back
// into the record only when the window is confirmed (RefreshData). The
// output list is the record's: a camera's outputs (and on an "AXIS" camera
// the network I/O base's 16 outputs, the text-138 output and S.O.S.), a
// device's outputs over all its modules.
#include "cameraprops/PropertyPage.h"

#include "records/C_Actvs.h"
#include "records/Collection.h"

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::client {

class ActivationsPage : public PropertyPage {
    Q_OBJECT
public:
    explicit ActivationsPage(QWidget* parent = nullptr);

    QLineEdit* txt_nm = nullptr;
    QComboBox* CmbActvs = nullptr;
    QCheckBox* chkAdvanced = nullptr;
    QRadioButton* OptOn = nullptr;
    QRadioButton* OptOff = nullptr;
    QRadioButton* OptONOFF = nullptr;
    QRadioButton* OptOFFON = nullptr;
    QLineEdit* txtLen = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;
    QTreeWidget* LstActvs = nullptr;

    // The operator's actions.
    void Add();
    void Save();
    void Delete();
    void RowClick(QTreeWidgetItem* row);
    // The value stored for an output list position; -1 outside the list.
    int storedOutput(int position) const;
    // The output list position of a stored output number; -1 when the list
    // has none (the model's outputs changed since it was stored).
    int positionOf(int output) const;
    // The working list, in order.
    std::vector<std::shared_ptr<mrv::brennix::C_Actvs>> working() const;
    // The row's icon number (of the page's picture list).
    static int rowIcon(const QTreeWidgetItem* row);

protected:
    bool servesDevices() const override { return true; }
    void bindCam(mrv::brennix::C_DBCam& record) override;
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectDev(mrv::brennix::C_DBIODevice& record) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        QString text;
        int stored;
    };
    void bindRows(mrv::brennix::Collection<mrv::brennix::C_Actvs>& activations);
    void addRow(const std::shared_ptr<mrv::brennix::C_Actvs>& activation, const QString& outputText,
                const QString& modeText);
    QString modeText(int mode) const;
    int icon(std::int32_t value) const;
    QStringList logParts(const QTreeWidgetItem* row) const;
    void updateOptions();
    void warn(std::int32_t text);
    bool camera() const { return camera_; }

    bool camera_ = false;
    int portCam_ = 0;
    QString ownerName_;
    std::vector<Entry> outputs_;
    std::vector<std::pair<QString, std::shared_ptr<mrv::brennix::C_Actvs>>> working_;
    int counter_ = 0;
    // The row a Save replaces once its new values passed.
    QTreeWidgetItem* pendingReplace_ = nullptr;
};

} // namespace mrv::client
