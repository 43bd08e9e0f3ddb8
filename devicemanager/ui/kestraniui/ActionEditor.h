#pragma once
// The action editors: one small modal window per action kind, all following
// one protocol, and the factory through which the sensor editor opens them.
//
// Writing an editor
// -----------------
// Derive from ActionEditor and put the editor's own controls into body()
// (any layout). The base owns what every editor has: the description box
// TxtDesc, the store button CmdAdd ("Add" for a new action, "Keep" for an
// existing one), the close button CmdCancel and the time table button BTL1.
//
//   class FrmSave : public ActionEditor {
//   public:
//       explicit FrmSave(AlarmAppModel& model, QWidget* owner = nullptr);
//   protected:
//       void Form_Load() override;                          // lists, defaults
//       bool FillFromAction(const ActionRecord& a) override; // a.Params -> controls
//       Check BuildAction(Built& out) override;             // controls -> Params
//   };
//
// - Form_Load() runs once, from Load(), before the opener sets anything: fill
//   the lists and put the default values into the controls (the default
//   description too). Load() then replaces numeric captions ("302", "102:")
//   by their language texts, so captions may be given as text numbers.
// - FillFromAction() runs for an existing action (Modify true) after the base
//   has put the stored description into TxtDesc. Read the values with
//   GetParamValue(key, a.Params) (an absent key reads "": keep the control's
//   default). Return true when the filling completed: the base then enables
//   BTL1. Return false where the filling stops early: BTL1 stays disabled.
// - BuildAction() runs when CmdAdd is pressed. Make the editor's checks; on
//   a failed check return Check::StayOpen (after Warn(textNumber) where the
//   editor warns) or Check::Close (the window closes, nothing is stored).
//   Otherwise fill `out`: the kind the editor stores, the description and
//   the parameter text (build it with Param("KEY", value) per item, in the
//   editor's order), and return Check::Store. The base then refuses values
//   that the files cannot carry (";", "$", CR, LF) with a warning, appends a
//   new action (AddAction, empty time table) or replaces the existing one
//   keeping the time table it holds now, and closes the window.
// - l_Sen (the sensor) and the action index (actionIndex(), -1 for a new
//   action) are known from the moment Modify is set; the model is model().
// - BTL1 opens the time table of the action (FrmTT) over the main window;
//   its changes go into the model at once and stay even when the editor is
//   then closed without storing.
// - The call/SMS editor overrides setPC(); the others ignore it.
//
// Registering an editor: add one line to RegisterActionEditors() in
// ActionEditors.cpp, naming every kind the editor opens:
//     EditorFactory::Register({1}, [](AlarmAppModel& m, QWidget* o) { return new FrmSave(m, o); });
// A kind without an editor makes EditorFactory::Create answer nullptr ("no
// editor"); the sensor editor then opens nothing.
#include "kestrani/AlarmAppModel.h"

#include <QDialog>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace mrv::kestrani {

class ActionEditor : public QDialog {
    Q_OBJECT
public:
    explicit ActionEditor(AlarmAppModel& model, QWidget* owner = nullptr);

    // The load: Form_Load(), then the captions' texts and the fixed size.
    // EditorFactory::Create calls it.
    void Load();

    // The position of the edited action, -1 for a new one; sets nothing else.
    void setActv(std::int16_t position) { actionIndex_ = position; }
    // The sensor (0 to 1023) whose action is edited.
    std::int16_t l_Sen = 0;
    // Set last: true fills the editor from action Actv of sensor l_Sen and
    // shows "Keep"; false makes the action new (index -1) and shows "Add".
    void setModify(bool modify);
    // Only the call/SMS editor uses it.
    virtual void setPC(bool) {}

    std::int16_t actionIndex() const { return actionIndex_; }
    QLineEdit* TxtDesc() const { return txtDesc_; }
    QPushButton* CmdAdd() const { return cmdAdd_; }
    QPushButton* CmdCancel() const { return cmdCancel_; }
    QPushButton* BTL1() const { return btl1_; }

    void CmdAdd_Click();
    void CmdCancel_Click();
    void BTL1_Click();

    // One parameter item: "KEY=value" and the NUL that ends it.
    static std::string Param(std::string_view key, std::string_view value);

protected:
    struct Built {
        std::int32_t kind = 0;
        std::string description;
        std::string params;
    };
    enum class Check { Store, StayOpen, Close };

    virtual void Form_Load() {}
    virtual bool FillFromAction(const ActionRecord& stored) = 0;
    virtual Check BuildAction(Built& out) = 0;

    // The editor's own controls go in here.
    QWidget* body() const { return body_; }
    AlarmAppModel& model() const { return model_; }
    // A warning box with the program's title and the text of `textNumber`.
    void Warn(int textNumber);
    void Warn(const QString& text);

private:
    void orderTabs();

    AlarmAppModel& model_;
    std::int16_t actionIndex_ = -1;
    QWidget* body_;
    QLineEdit* txtDesc_;
    QPushButton* cmdAdd_;
    QPushButton* cmdCancel_;
    QPushButton* btl1_;
};

namespace EditorFactory {

using Maker = std::function<ActionEditor*(AlarmAppModel&, QWidget* owner)>;

// The editor for the kinds listed (replaces an earlier one for a kind; an
// empty maker leaves the kinds without an editor).
void Register(std::initializer_list<int> kinds, Maker make);
// A new, loaded editor for an action of `kind`, or nullptr when the kind has
// no editor.
ActionEditor* Create(int kind, AlarmAppModel& model, QWidget* owner);
bool HasEditor(int kind);
// Create, then the opener's settings in the protocol's order: Actv, l_Sen,
// Modify (position >= 0), and PC false for the call/SMS kind. nullptr when
// the kind has no editor. The caller runs it (RunModal) and deletes it.
ActionEditor* Prepare(int kind, AlarmAppModel& model, int sensor, int position, QWidget* owner);

// Every modal window of the device manager (action editors, time table,
// sensor editor) is shown through RunModal, so tests answer them in place of
// a person. Without a runner it is exec().
using Runner = std::function<void(QDialog&)>;
void setRunner(Runner runner);
void RunModal(QDialog& dialog);

} // namespace EditorFactory

// The editors of the device manager's action kinds, registered once.
void RegisterActionEditors();

// The window the modal ones are owned by: the main window, else `fallback`.
QWidget* ModalOwner(QWidget* fallback);

// A modal editor's frame shows its close box alone. openbox draws its
// minimise and maximise buttons on every titled frame but a toolbar
// window's, whatever the window's hints ask, and on a fixed-size modal box
// they do nothing; such a window has no place in the panel's task list
// anyway, so it says it is a toolbar window. (The main window does not: the
// panel lists it, and brings it back once it is covered or minimised.)
void FrameWithCloseBoxOnly(QWidget* window);

} // namespace mrv::kestrani
