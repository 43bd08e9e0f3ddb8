#pragma once
// The inputs page of the I/O device properties window. For the virtual I/O
// module it edits the module's own inputs (table vzembin, ids 0 to 255),
// each following a camera event, an input of a network I/O device, nothing
// or a TCP text message, and writes every change at once. For any other
// device it edits the device's named inputs in memory and hands them to the
// record at RefreshData.
#include "cameraprops/PropertyPage.h"

#include "database/Sql.h"
#include "records/C_Inputs.h"
#include "records/Collection.h"

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {

class frmInputs : public PropertyPage {
    Q_OBJECT
public:
    explicit frmInputs(QWidget* parent = nullptr);
    ~frmInputs() override;

    QTreeWidget* LstInputs = nullptr;
    QLineEdit* txt_nm = nullptr;
    QComboBox* CmbActvType = nullptr;
    QLabel* Label1 = nullptr;
    QWidget* picType[3] = {nullptr, nullptr, nullptr};
    QComboBox* cboCams = nullptr;
    QComboBox* cboCamEvents = nullptr;
    QComboBox* cboDevs = nullptr;
    QComboBox* cboDevEvents = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtMessage = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;

    bool moduleMode() const { return module_; }
    // The device mode's inputs, as RefreshData hands them over.
    mrv::brennix::Collection<mrv::brennix::C_Inputs>& pageInputs() { return inputs_; }
    const QString& pendingEventKey() const { return m_PendingEventKey; }
    // The tag of cboDevEvents: first module, modules, first input, inputs
    // per module, joined by "#".
    const QString& devEventsTag() const { return devEventsTag_; }

    void CmbActvType_Click(int kind);
    void cboCams_Click();
    void cboDevs_Click();
    void imgAdd_Click();
    void imgSave_Click();
    void imgDel_Click();
    void LstInputs_ItemClick(QTreeWidgetItem* row);
    void FillCamEvents();
    // Selects the entry of a combo with `key`; false when it has none.
    static bool SelectKey(QComboBox* combo, const QString& key);

    // A module row's source, as the kinds store it (camera event, device
    // input, none, TCP message).
    struct RowFields {
        int camid = -1, devid = -1, intype = 0, innum = 0;
        QVariant params;
    };
    // The one statement that adds a module input under the lowest free
    // number from 0 to 255 (no row once all are taken), so that two programs
    // adding at once never share a number.
    static mrv::brennix::Sql ModuleInputInsert(const QString& name, const RowFields& source);
    // Adds a module input through ModuleInputInsert and tells what became of
    // it. A remote connection gives no count of the rows a statement
    // touched, so the new input is the one of its name that was not there
    // before the insert, read from the table locally and remotely alike.
    struct ModuleInputAdded {
        enum class Result {
            Added,       // id is the new row's
            Full,        // all 256 numbers are taken: nothing went in
            NotRead,     // the inputs could not be read: nothing was tried
            NotAdded,    // the statement failed
            NotReadAfter // it ran, but the inputs could not be read again
        } result;
        int id = -1;
    };
    static ModuleInputAdded AddModuleInput(mrv::brennix::C_DBConnection& conn, const QString& name,
                                           const RowFields& source);

    QString GetInputTypeText(int kind, int intype) const;
    QString GetEventText(int kind, int intype, int innum, const QString& make, const QString& model) const;

protected:
    bool servesDevices() const override { return true; }
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam&) override { return 0; }
    std::int16_t collectDev(mrv::brennix::C_DBIODevice& record) override;

private:
    bool fieldsFromControls(RowFields* out);
    bool deviceInput(int* innum, QString* text) const;
    void LoadCameras();
    void LoadDevices();
    void LoadDevEvents();
    void LoadInputs();
    void LoadDevInputs();
    void addListRow(const QString& key, const QString& tag, const QString& icon, const QStringList& columns);
    bool userSees(std::int32_t privilege) const;
    void log(std::int32_t id, const QString& name);
    bool exec(const mrv::brennix::Sql& sql);
    void storeFailed();
    void OnStateChange();
    void OnError();
    QString currentKey(QComboBox* combo) const;

    mrv::brennix::C_DBConnection* conn_ = nullptr;
    bool module_ = false;
    mrv::brennix::Collection<mrv::brennix::C_Inputs> inputs_;
    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery;
    std::unique_ptr<mrv::brennix::C_DBCam> m_DBCam;
    QString m_PendingEventKey;
    QString devEventsTag_;
};

} // namespace mrv::client
