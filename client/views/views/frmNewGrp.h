#pragma once
// The view and salvo dialog: creates or edits a view (name, interval, layout)
// or a salvo (name, interval); for a view it also creates layouts (the layout
// editor) and deletes layouts no view uses; root edits the per-user rights in
// a second tab. Which cameras a view holds and which views a salvo shows are
// edited in the camera manager.
//
//   frmNewGrp dialog(db, main);
//   dialog.setSalvo(true);               // a salvo dialog (before LoadData)
//   if (dialog.LoadData(code) != 0) ...  // editing an existing one
//   dialog.open();
#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::privs {
class frmprivs;
}

namespace mrv::client {

class frmEditGeom;

class frmNewGrp : public QDialog {
    Q_OBJECT
public:
    explicit frmNewGrp(mrv::brennix::C_DBConnection& connection, QWidget* parent = nullptr);
    ~frmNewGrp() override;

    // A salvo dialog: no layouts.
    void setSalvo(bool salvo);
    bool isSalvo() const { return m_Salvo; }
    // Fills the dialog from the view or salvo `cod`: 0, or -1 when there is
    // no such row or it could not be read.
    std::int16_t LoadData(std::int16_t cod);
    // Writes the row (and the rights when their tab was opened): 0, or -1
    // with the reason in lastError(). The dialog stays as it is.
    std::int16_t SaveData();
    const QString& lastError() const { return lastError_; }
    // The id of the view or salvo (the new one after a save); -1 before.
    std::int16_t Cod() const { return m_Cod; }
    bool isNew() const { return m_IsNew; }

    // Opens the layout editor (modal) and lists the layouts again when it
    // saved one.
    void NewLayout();
    // Deletes the selected layout after asking; built-in layouts and layouts
    // a view uses stay (told why).
    void DeleteLayout();
    // Shows the general page ("general") or the rights ("privileges").
    void ShowTab(const QString& key);

    // The program around the dialog: its user log, and what follows a save
    // (the camera manager lists its views and salvos again).
    std::function<void(std::int32_t event, const QString& text)> writeUserLog;
    std::function<void()> saved;
    // Runs the layout editor; the dialog's own modal run by default (tests
    // drive the editor themselves).
    std::function<void(frmEditGeom& editor)> runEditor;

    QTabWidget* Tab_props = nullptr;
    QLineEdit* txt_nm = nullptr;
    QSpinBox* udInt = nullptr;
    QComboBox* CmbTpe = nullptr;
    QLabel* lblLayout = nullptr;
    QListWidget* LvwMdl = nullptr;
    QToolButton* imgNewGeom = nullptr;
    QToolButton* imgDelGeom = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;
    mrv::privs::frmprivs* m_Privs = nullptr;

    // Selects the layout `cod` in the list (false when it is not listed).
    bool selectLayout(std::int32_t cod);
    // The id of the selected layout; -1 when none is.
    std::int32_t selectedLayout() const;

protected:
    void done(int result) override;

private:
    void FillLayouts();
    void log(std::int32_t event, const QString& text) const;
    QString itemName() const;
    QString intervalCaption() const;

    mrv::brennix::C_DBConnection& db_;
    QWidget* PicGen = nullptr;
    QWidget* picprivs = nullptr;
    bool m_Salvo = false;
    bool m_IsNew = true;
    std::int16_t m_Cod = -1;
    bool m_NameChanged = false;
    bool m_IntervalChanged = false;
    bool m_LayoutChanged = false;
    bool openedNew_ = true; // opened for a new item, not by LoadData
    bool closedLogged_ = false;
    QString lastError_;
};

} // namespace mrv::client
