#include "kestraniui/FrmSens.h"

#include "kestraniui/ActionEditor.h"
#include "kestraniui/FrmMsg.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/DeviceTransfer.h"

#include "camera/C_DBIODevice.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace mrv::kestrani {
namespace {

QIcon icon(const QString& key) { return mrv::windows::IconTable::icon(key, QStringLiteral("kestrani")); }

// Kinds 11 and 12 are pop-ups too and show the pop-up picture.
QIcon kindIcon(int kind)
{
    if (kind == 11 || kind == 12)
        kind = 4;
    return kind >= 0 && kind <= 10 ? icon(QStringLiteral("act%1").arg(kind)) : QIcon();
}

// Caption and whether the window enables it; buttons 11 and 12 are empty
// places.
struct Button {
    const char* caption;
    bool enabled;
};
constexpr int kButtonWidth = 86;

constexpr Button kToolbar[FrmSens::kButtons] = {
    {"123", true},       {"196", true},  {"203", true}, {"193", true},      {"832", true}, {"124", true},
    {"10", true},        {"833", false},    {"840", false}, {"834", true}, {"", false},  {"", false}};

} // namespace

std::vector<ActionRecord>& FrmSens::Clipboard()
{
    static std::vector<ActionRecord> clip;
    return clip;
}

FrmSens::FrmSens(AlarmAppModel& model, QWidget* owner)
    : QDialog(ModalOwner(owner), Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                                     | Qt::WindowCloseButtonHint),
      model_(model), menu_(new mrv::client::PopupMenu(this))
{
    setObjectName(QStringLiteral("FrmSens"));
    setModal(true);
    FrameWithCloseBoxOnly(this);
    setFixedSize(620, 340);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);

    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    heading_ = new QLabel(QStringLiteral("255"), this);
    heading_->setObjectName(QStringLiteral("Label1"));
    heading_->setAlignment(Qt::AlignCenter);
    heading_->setFrameShape(QFrame::Box);
    heading_->setAutoFillBackground(true);
    heading_->setBackgroundRole(QPalette::Highlight);
    heading_->setForegroundRole(QPalette::HighlightedText);
    left->addWidget(heading_);
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("Toolbar2"));
    auto* grid = new QGridLayout(toolbar);
    grid->setContentsMargins(2, 2, 2, 2);
    grid->setSpacing(2);
    for (int b = 0; b < kButtons; ++b) {
        auto* button = new QToolButton(toolbar);
        button->setObjectName(QStringLiteral("Toolbar2_%1").arg(b + 1));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setFixedSize(kButtonWidth, 46);
        button->setIconSize(QSize(20, 20));
        if (b <= 9)
            button->setIcon(kindIcon(b));
        connect(button, &QToolButton::clicked, this, [this, b] { Toolbar2_ButtonClick(b + 1); });
        grid->addWidget(button, b / 2, b % 2);
        buttons_[b] = button;
    }
    grid->setRowStretch(kButtons / 2, 1);
    left->addWidget(toolbar, 1);
    middle->addLayout(left);

    lst_ = new QTreeWidget(this);
    lst_->setObjectName(QStringLiteral("Lst"));
    lst_->setHeaderLabels({QStringLiteral("102"), QStringLiteral("255")});
    lst_->setRootIsDecorated(false);
    lst_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lst_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lst_->setAllColumnsShowFocus(true);
    lst_->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid palette(mid);"
                                       " border-bottom: 1px solid palette(mid); }"));
    lst_->header()->resizeSection(0, 90);
    lst_->installEventFilter(this);
    lst_->viewport()->installEventFilter(this);
    connect(lst_, &QTreeWidget::itemDoubleClicked, this, [this] { Lst_DblClick(); });
    middle->addWidget(lst_, 1);
    top->addLayout(middle, 1);

    auto* bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("Picture1"));
    auto* bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->addStretch();
    auto* close = new QPushButton(QStringLiteral("311"), bottom);
    close->setObjectName(QStringLiteral("CmdAdd"));
    close->setAutoDefault(false);
    bottomLayout->addWidget(close);
    top->addWidget(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    connect(menu_, &mrv::client::PopupMenu::Click, this, &FrmSens::RunMenuCommand);
}

FrmSens::~FrmSens() = default;

void FrmSens::Load()
{
    for (int b = 0; b < kButtons; ++b) {
        buttons_[b]->setText(QLatin1String(kToolbar[b].caption));
        // A kind whose editor this build lacks offers no button.
        buttons_[b]->setEnabled(kToolbar[b].enabled && EditorFactory::HasEditor(b));
        if (b >= 10)
            buttons_[b]->setVisible(false);
    }
    menu_->setImageList({icon(QStringLiteral("copy")), icon(QStringLiteral("paste")), icon(QStringLiteral("delete"))});
    menu_->setOwner(this);
    menu_->Clear();
    menu_->AddItem(QString::number(259), QString(), 0, 0, 0, false, true, QStringLiteral("Copy"));
    menu_->AddItem(QString::number(261), QString(), 0, 0, 1, false, true, QStringLiteral("Paste"));
    menu_->AddItem(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString());
    menu_->AddItem(QString::number(218), QString(), 0, 0, 2, false, true, QStringLiteral("Delete"));
    // The menu's captions are shown as their texts.
    // Text numbers: 259, 261, 218 (the captions the items were given above)
    for (const char* key : {"Copy", "Paste", "Delete"})
        menu_->SetItemCaption(QLatin1String(key), Text(menu_->item(QLatin1String(key))->caption.toInt()));
    menu_->StoreMenu(QStringLiteral("ACTIONS"));
    mrv::lang::mdl_ml::TranslateForm(this);
    // The keys are as wide as the widest caption needs (a cut caption names
    // no kind), the list takes what is left.
    int width = kButtonWidth;
    for (const QToolButton* button : buttons_)
        width = std::max(width, button->sizeHint().width());
    for (QToolButton* button : buttons_)
        button->setFixedWidth(width);
    setWindowTitle(Text(119) + QLatin1Char(' ') + QString::number(ClaveSens));
    FillGrd();
}

void FrmSens::FillGrd()
{
    lst_->clear();
    if (ClaveSens < 0 || ClaveSens >= kSensorCount)
        return;
    const Sensor& s = model_.sensor(ClaveSens);
    const int points = mdl_main::Device().DevProps().InputsPerModule();
    const auto text = [](int n) { return Text(n).toStdString(); };
    for (int p = 0; p < s.ActionCount; ++p) {
        const ActionRecord& a = s.Actions[static_cast<std::size_t>(p)];
        if (a.Removed)
            continue;
        auto* row = new QTreeWidgetItem(lst_);
        row->setText(0, QString::fromStdString(a.Description));
        row->setIcon(0, kindIcon(a.Kind));
        try {
            row->setText(1, QString::fromStdString(model_.ActionDisplayText(ClaveSens, p, text, points)));
        } catch (const std::exception&) {
            // A value the line cannot show leaves it empty; the action stays.
        }
        row->setData(0, Qt::UserRole, p);
    }
}

void FrmSens::Toolbar2_ButtonClick(int button)
{
    if (button < 1 || button > 10)
        return;
    OpenActionEditor(-1, button - 1);
}

void FrmSens::OpenActionEditor(int position, int kind)
{
    std::unique_ptr<ActionEditor> editor(EditorFactory::Prepare(kind, model_, ClaveSens, position, this));
    if (!editor)
        return;
    EditorFactory::RunModal(*editor);
    FillGrd();
}

void FrmSens::Lst_DblClick()
{
    QTreeWidgetItem* row = lst_->currentItem();
    if (!row || !row->isSelected()) {
        const QList<QTreeWidgetItem*> selected = lst_->selectedItems();
        row = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!row)
        return;
    const int position = row->data(0, Qt::UserRole).toInt();
    const Sensor& s = model_.sensor(ClaveSens);
    if (position < 0 || position >= s.ActionCount)
        return;
    OpenActionEditor(position, s.Actions[static_cast<std::size_t>(position)].Kind);
}

std::vector<int> FrmSens::selectedPositions() const
{
    std::vector<int> out;
    for (int i = 0; i < lst_->topLevelItemCount(); ++i)
        if (lst_->topLevelItem(i)->isSelected())
            out.push_back(lst_->topLevelItem(i)->data(0, Qt::UserRole).toInt());
    return out;
}

void FrmSens::DeleteSelectedActions()
{
    const std::vector<int> positions = selectedPositions();
    if (positions.empty())
        return;
    const auto answer = mrv::login::messageBoxes().show(this, QMessageBox::Question, Text(823), Text(822),
                                                        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    for (int p : positions) {
        try {
            model_.RemoveAction(ClaveSens, p);
        } catch (const std::exception&) {
            break;
        }
    }
    FillGrd();
}

void FrmSens::CopyActions()
{
    // The values as they are now: later changes to the source, its deletion
    // included, do not reach what is pasted.
    std::vector<ActionRecord> copied;
    const Sensor& s = model_.sensor(ClaveSens);
    for (int p : selectedPositions())
        if (p >= 0 && p < s.ActionCount && !s.Actions[static_cast<std::size_t>(p)].Removed)
            copied.push_back(s.Actions[static_cast<std::size_t>(p)]);
    Clipboard() = std::move(copied);
}

void FrmSens::PasteActions()
{
    for (const ActionRecord& a : Clipboard())
        model_.AddAction(ClaveSens, a.Kind, a.Description, a.Params, a.timeTable);
    FillGrd();
}

void FrmSens::PrepareActionsMenu()
{
    menu_->LoadMenu(QStringLiteral("ACTIONS"));
    menu_->EnableItem(QStringLiteral("Paste"), !Clipboard().empty());
    menu_->EnableItem(QStringLiteral("Copy"), !lst_->selectedItems().isEmpty());
}

void FrmSens::RunMenuCommand(int item)
{
    if (item == 0)
        return;
    const QString key = menu_->ItemKey(item).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("Copy"))
        CopyActions();
    else if (key == QLatin1String("Paste"))
        PasteActions();
    else if (key == QLatin1String("Delete"))
        DeleteSelectedActions();
}

bool FrmSens::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lst_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteSelectedActions();
        return true;
    }
    if (watched == lst_->viewport() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
        PrepareActionsMenu();
        menu_->Show(mrv::client::PopupMenu::kAtPointer, mrv::client::PopupMenu::kAtPointer);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace mrv::kestrani
