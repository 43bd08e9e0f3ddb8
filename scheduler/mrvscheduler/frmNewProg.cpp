/*
 * Leads one C_Prog from creation or loading to storage. A new program starts on the type step and
 * NextStep moves on to the properties; ShowProg loads a stored one and calls NextStep itself. Both
 * paths end in Finish, which lets the pages check and save into the program, writes it to the
 * database, then refreshes the main window and signals the change. The dialog owns the program,
 * while the pages work on it through a plain pointer. Closing by any route deletes the dialog, and
 * its destructor gives the main window back.
 */
#include "mrvscheduler/frmNewProg.h"

#include "mrvscheduler/frmProgProps.h"
#include "mrvscheduler/frmmainb.h"
#include "mrvscheduler/main_mdl.h"
#include "mrvscheduler/mdl_funcs.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "app/C_App.h"
#include "database/CGlobal.h"

#include "almpipe/AlmPipe.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace mrv::scheduler {

using mrv::lang::mdl_ml::GetText;

namespace {
void writeUserLog(std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); }
QString tab() { return QStringLiteral("\t"); }
} // namespace

frmNewProg::frmNewProg(QWidget* owner) : QDialog(owner), prog_(std::make_unique<C_Prog>(main_mdl::Db()))
{
    setObjectName(QStringLiteral("frmNewProg"));
    // The dialog deletes itself once closed, so it has to be created with new, and a pointer to it
    // must not be used after close().
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(GetText(906));
    auto* layout = new QVBoxLayout(this);
    steps_ = new QStackedWidget(this);
    layout->addWidget(steps_, 1);

    frm = new QWidget(steps_);
    frm->setObjectName(QStringLiteral("frm"));
    auto* fl = new QVBoxLayout(frm);
    // The wizard's picture beside its text: the program's own, when the
    // installation has one, else the scheduler's icon.
    auto* top = new QHBoxLayout;
    Image1 = new QLabel(frm);
    Image1->setObjectName(QStringLiteral("Image1"));
    const QImage picture = mdl_funcs::LoadJpgResource(QStringLiteral("PROGPROPS"));
    Image1->setPixmap(picture.isNull() ? mrv::windows::IconTable::appIcon(QStringLiteral("scheduler")).pixmap(64, 64)
                                       : QPixmap::fromImage(picture));
    top->addWidget(Image1, 0, Qt::AlignTop);
    Label2 = new QLabel(QStringLiteral("241"), frm);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label1 = new QLabel(QStringLiteral("242"), frm);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    top->addWidget(Label2, 1);
    fl->addLayout(top);
    fl->addWidget(Label1);
    // Ties each button to its type number: Option3, for example, shows text 245 and icon prog2 and
    // sets type 2. The member is reached through its address so that one loop can fill all four.
    const struct {
        QRadioButton** option;
        const char* name;
        const char* caption;
        std::uint8_t type;
    } options[] = {{&Option1, "Option1", "243", 0},
                   {&Option2, "Option2", "244", 1},
                   {&Option3, "Option3", "245", 2},
                   {&Option4, "Option4", "937", 3}};
    for (const auto& o : options) {
        auto* b = new QRadioButton(QString::fromLatin1(o.caption), frm);
        b->setObjectName(QString::fromLatin1(o.name));
        b->setIcon(mrv::windows::IconTable::icon(QStringLiteral("prog%1").arg(o.type), QStringLiteral("scheduler")));
        b->setIconSize(QSize(32, 32));
        fl->addWidget(b);
        *o.option = b;
        // Copied out of the table because the click handler runs long after the constructor's
        // local array is gone.
        const std::uint8_t type = o.type;
        connect(b, &QRadioButton::clicked, this, [this, b, type] { optionClicked(b, type); });
    }
    fl->addStretch(1);
    // setChecked does not emit clicked, so optionClicked is not run here: nothing is logged and
    // the program keeps the type it was created with until the user clicks an option.
    Option1->setChecked(true);
    // Version 59 leaves the fourth type greyed out, version 60 and later offer it.
    Option4->setEnabled(mrv::brennix::CGlobal::version() >= 60);
    steps_->addWidget(frm);

    props_ = new frmProgProps(steps_);
    steps_->addWidget(props_);

    auto* keys = new QHBoxLayout;
    keys->addStretch(1);
    Cmd_next = new QPushButton(QStringLiteral("304"), this);
    Cmd_next->setObjectName(QStringLiteral("Cmd_next"));
    Cmd_end = new QPushButton(QStringLiteral("305"), this);
    Cmd_end->setObjectName(QStringLiteral("Cmd_end"));
    Cmd_end->setEnabled(false);
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    for (QPushButton* b : {Cmd_next, Cmd_end, Cmd_cancel}) {
        // Otherwise Enter typed in a field of a page could press one of these keys.
        b->setAutoDefault(false);
        keys->addWidget(b);
    }
    layout->addLayout(keys);
    connect(Cmd_next, &QPushButton::clicked, this, [this] { NextStep(); });
    connect(Cmd_end, &QPushButton::clicked, this, [this] { Finish(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] { close(); });
    mrv::lang::mdl_ml::TranslateForm(this);
    resize(720, 520);
}

frmNewProg::~frmNewProg()
{
    // The dialog's unload: the main window comes back, and the log says
    // which dialog closed.
    if (auto* main = main_mdl::MainWindow()) {
        main->setEnabled(true);
        main->activateWindow();
    }
    // The title picks the entry: while it is still the text set in the constructor, 5069 is
    // written; with any other title it is 5081, and the title goes into the text.
    if (windowTitle() == GetText(906))
        writeUserLog(5069, GetText(246));
    else
        writeUserLog(5081, GetText(272) + tab() + GetText(267) + tab() + windowTitle());
}

void frmNewProg::optionClicked(QRadioButton* option, std::uint8_t type)
{
    prog_->Tpe = type;
    writeUserLog(5072, option->text());
}

void frmNewProg::NextStep()
{
    frm->hide();
    Cmd_next->setEnabled(false);
    Cmd_end->setEnabled(true);
    // Handed over only now, when the type is settled or the stored data loaded, and before the
    // page comes to the front. There is no step back, so the type options cannot be reached
    // afterwards.
    props_->setDbProg(prog_.get());
    steps_->setCurrentWidget(props_);
}

void frmNewProg::ShowProg(std::int16_t code)
{
    // Has to come before NextStep, which passes the program to the pages.
    prog_->LoaddataFromDb(code);
    if (auto* main = main_mdl::MainWindow())
        main->setEnabled(false);
    // Disabling the main window reaches the windows it owns, this one too
    // (it exists by now): the dialog itself stays usable.
    setEnabled(true);
    show();
    NextStep();
    // An existing program never shows the type step: no step to go on to.
    Cmd_next->hide();
}

void frmNewProg::Finish()
{
    const auto& st = main_mdl::State();
    auto& boxes = mrv::login::messageBoxes();
    // Both flags are needed to refuse: a local session is never stopped here. The dialog closes
    // and what was typed is dropped.
    if (st.RemoteMode && st.RemoteReadOnly) {
        boxes.show(this, QMessageBox::Warning, windowTitle(), GetText(main_mdl::kReadOnlyText), QMessageBox::Ok);
        close();
        return;
    }
    // The pages go first, as they may still refuse; a result other than 0 leaves the dialog open
    // with nothing written.
    if (props_->SaveData() != 0)
        return;
    // Read before storing, so that the choice of log entry below does not depend on what AddProg
    // does with DbCod: -1 gives 5108, code 7 gives 5109.
    const bool added = prog_->DbCod < 0;
    const bool stored = added ? prog_->AddProg() : prog_->UpdateProg();
    if (!stored) {
        // Nothing was written; the dialog stays open with what was typed.
        std::fprintf(stderr, "scheduler: the program was not stored: %s\n", prog_->lastError().toLocal8Bit().constData());
        boxes.show(this, QMessageBox::Critical, windowTitle(), GetText(24051), QMessageBox::Ok);
        return;
    }
    writeUserLog(added ? 5108 : 5109, GetText(267) + tab() + prog_->nm);
    if (auto* main = main_mdl::MainWindow())
        main->RefreshData();
    // Reached only after a successful store, so whoever reloads on the event finds the new rows.
    SignalRefresh();
    close();
}

void frmNewProg::SignalRefresh()
{
    // Uses only the shared state, not the dialog, so it can be called without one open. The
    // connection settings go in before SetEvent, which acts on them.
    const auto& st = main_mdl::State();
    mrv::brennix::C_App app;
    app.setRemote(st.RemoteMode);
    app.setRemoteHost(st.RemoteSrvHost);
    app.setRemotePassword(st.RemoteSrvPassword);
    app.setRemotePort(st.RemoteSrvPort);
    app.SetEvent(QString::fromLatin1(mrv::almpipe::kRefreshTableEvent));
}

} // namespace mrv::scheduler
