#include "kestraniui/ActionEditor.h"

#include "kestraniui/FrmTT.h"
#include "kestraniui/frmmain.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/DeviceTransfer.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"

#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace mrv::kestrani {
namespace {

QMap<int, EditorFactory::Maker>& makers()
{
    static QMap<int, EditorFactory::Maker> table;
    return table;
}

EditorFactory::Runner& runner()
{
    static EditorFactory::Runner run;
    return run;
}

// The program's own editors go in before any other registration, so that a
// later one (a test's) replaces them rather than being replaced.
void ensureRegistered()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterActionEditors();
}

// The files have no escape for these: a value holding one would change the
// structure of the line when it is read back.
bool holdsReserved(std::string_view text, bool params)
{
    for (char c : text)
        if (c == ';' || c == '$' || c == '\r' || c == '\n' || (!params && c == '\0'))
            return true;
    return false;
}

} // namespace

QWidget* ModalOwner(QWidget* fallback)
{
    if (QWidget* w = mdl_main::MainWindow())
        return w;
    return fallback;
}

namespace {

// Qt gives a window its type when the attribute is set on a window that
// already has its native window: at the show, which comes before the map.
class ToolBarTypeAtShow : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            static_cast<QWidget*>(watched)->setAttribute(Qt::WA_X11NetWmWindowTypeToolBar);
        return false;
    }
};

} // namespace

void FrameWithCloseBoxOnly(QWidget* window)
{
    window->installEventFilter(new ToolBarTypeAtShow(window));
}

ActionEditor::ActionEditor(AlarmAppModel& model, QWidget* owner)
    : QDialog(ModalOwner(owner), Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), model_(model)
{
    setModal(true);
    FrameWithCloseBoxOnly(this);
    auto* top = new QVBoxLayout(this);
    top->setSizeConstraint(QLayout::SetFixedSize);
    auto* desc = new QFormLayout;
    txtDesc_ = new QLineEdit(this);
    txtDesc_->setObjectName(QStringLiteral("TxtDesc"));
    txtDesc_->setMinimumWidth(260);
    auto* descLabel = new QLabel(QStringLiteral("102:"), this);
    descLabel->setBuddy(txtDesc_);
    desc->addRow(descLabel, txtDesc_);
    top->addLayout(desc);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("Body"));
    top->addWidget(body_);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Picture1"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 6, 0, 0);
    btl1_ = new QPushButton(QStringLiteral("301"), bar);
    btl1_->setObjectName(QStringLiteral("BTL1"));
    btl1_->setEnabled(false);
    cmdAdd_ = new QPushButton(QStringLiteral("302"), bar);
    cmdAdd_->setObjectName(QStringLiteral("CmdAdd"));
    cmdAdd_->setAutoDefault(false);
    cmdCancel_ = new QPushButton(QStringLiteral("303"), bar);
    cmdCancel_->setObjectName(QStringLiteral("CmdCancel"));
    cmdCancel_->setAutoDefault(false);
    btl1_->setAutoDefault(false);
    barLayout->addWidget(btl1_);
    barLayout->addStretch();
    barLayout->addWidget(cmdAdd_);
    barLayout->addWidget(cmdCancel_);
    top->addWidget(bar);

    connect(cmdAdd_, &QPushButton::clicked, this, &ActionEditor::CmdAdd_Click);
    connect(cmdCancel_, &QPushButton::clicked, this, &ActionEditor::CmdCancel_Click);
    connect(btl1_, &QPushButton::clicked, this, &ActionEditor::BTL1_Click);
}

void ActionEditor::Load()
{
    Form_Load();
    mrv::lang::mdl_ml::TranslateForm(this);
    orderTabs();
    adjustSize();
}

void ActionEditor::orderTabs()
{
    // The editor's boxes are made after the bar's buttons, so Tab would jump
    // from the description to the buttons first: the boxes go between them,
    // in the order they were made, as they stand on the window.
    QList<QWidget*> chain{txtDesc_};
    for (QWidget* w = txtDesc_->nextInFocusChain(); w && w != txtDesc_; w = w->nextInFocusChain())
        if (body_->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            chain << w;
    chain << btl1_ << cmdAdd_ << cmdCancel_;
    for (qsizetype i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);
}

void ActionEditor::setModify(bool modify)
{
    if (!modify) {
        cmdAdd_->setText(Text(302));
        actionIndex_ = -1;
        return;
    }
    cmdAdd_->setText(Text(304));
    // A sensor or position that holds no action leaves the editor unfilled.
    if (l_Sen < 0 || l_Sen >= kSensorCount || actionIndex_ < 0)
        return;
    const Sensor& s = model_.sensor(l_Sen);
    if (actionIndex_ >= s.ActionCount)
        return;
    const ActionRecord& stored = s.Actions[static_cast<std::size_t>(actionIndex_)];
    txtDesc_->setText(QString::fromStdString(stored.Description));
    if (FillFromAction(stored))
        btl1_->setEnabled(true);
}

std::string ActionEditor::Param(std::string_view key, std::string_view value)
{
    std::string item(key);
    item += '=';
    item += value;
    item += '\0';
    return item;
}

void ActionEditor::Warn(int textNumber) { Warn(Text(textNumber)); }

void ActionEditor::Warn(const QString& text)
{
    const frmmain* w = mdl_main::MainWindow();
    mrv::login::messageBoxes().show(this, QMessageBox::Warning,
                                    w ? w->Caption() : QStringLiteral("Net-ZEMB Manager"), text, QMessageBox::Ok);
}

void ActionEditor::CmdAdd_Click()
{
    Built built;
    switch (BuildAction(built)) {
    case Check::StayOpen:
        return;
    case Check::Close:
        reject();
        return;
    case Check::Store:
        break;
    }
    if (holdsReserved(built.description, false) || holdsReserved(built.params, true)) {
        Warn(Text(905));
        return;
    }
    try {
        if (actionIndex_ < 0) {
            // A sensor outside the table, or one that holds all the actions
            // it can, takes nothing: the window stays open, nothing lost.
            if (l_Sen < 0 || l_Sen >= kSensorCount || model_.sensor(l_Sen).ActionCount >= kMaxActions)
                return;
            model_.AddAction(l_Sen, built.kind, built.description, built.params, {});
        } else {
            const Sensor& s = model_.sensor(l_Sen);
            const TimeTable keep = s.Actions.at(static_cast<std::size_t>(actionIndex_)).timeTable;
            model_.ReplaceAction(l_Sen, actionIndex_,
                                 ActionRecord{built.kind, std::move(built.description), std::move(built.params), keep,
                                              false});
        }
    } catch (const std::exception&) {
        // The action is gone (or never was): nothing to store into, and
        // the window stays open.
        return;
    }
    accept();
}

void ActionEditor::CmdCancel_Click() { reject(); }

void ActionEditor::BTL1_Click()
{
    FrmTT tt(model_, ModalOwner(this));
    tt.setSen(l_Sen);
    tt.setActv(static_cast<std::uint8_t>(actionIndex_));
    tt.FillGrd();
    EditorFactory::RunModal(tt);
}

namespace EditorFactory {

void Register(std::initializer_list<int> kinds, Maker make)
{
    ensureRegistered();
    for (int k : kinds) {
        if (make)
            makers().insert(k, make);
        else
            makers().remove(k);
    }
}

bool HasEditor(int kind)
{
    ensureRegistered();
    return makers().contains(kind);
}

ActionEditor* Create(int kind, AlarmAppModel& model, QWidget* owner)
{
    ensureRegistered();
    const auto it = makers().constFind(kind);
    if (it == makers().cend())
        return nullptr;
    ActionEditor* editor = (*it)(model, owner);
    if (editor)
        editor->Load();
    return editor;
}

ActionEditor* Prepare(int kind, AlarmAppModel& model, int sensor, int position, QWidget* owner)
{
    ActionEditor* editor = Create(kind, model, owner);
    if (!editor)
        return nullptr;
    editor->setActv(static_cast<std::int16_t>(position));
    editor->l_Sen = static_cast<std::int16_t>(sensor);
    editor->setModify(position >= 0);
    if (kind == 2)
        editor->setPC(false);
    return editor;
}

void setRunner(Runner run) { runner() = std::move(run); }

void RunModal(QDialog& dialog)
{
    if (runner())
        runner()(dialog);
    else
        dialog.exec();
}

} // namespace EditorFactory
} // namespace mrv::kestrani
