/*
 * Drives an export to a handheld as one function on the window's own thread, reporting each step
 * in a label and a progress bar. The first show queues DoProcess, which calls the link and the
 * export in turn and calls pause between steps so that the window can repaint and take a Cancel
 * click. Cancel only sets cancel_, which DoProcess acts on at its next checked pause. Failures and
 * success alike go through finish, which shows the message and then closes the window.
 */
#include "settings/frmPDASync.h"

#include "mrvwindows/WindowLoop.h"

#include "settings/Handheld.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include <algorithm>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mrv::client::settings {

using mrv::lang::mdl_ml::GetText;

frmPDASync::frmPDASync(mrv::brennix::C_DBConnection& db, QWidget* owner, std::unique_ptr<HandheldLink> link)
    : QDialog(owner), db_(db), link_(std::move(link))
{
    setObjectName(QStringLiteral("frmPDASync"));
    setWindowTitle(QStringLiteral("PDA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    lblProgress = new QLabel(this);
    pbPDA = new QProgressBar(this);
    // The upper end matches the last value DoProcess sets, so the bar is full only after the
    // program on the handheld was started.
    pbPDA->setRange(0, 5);
    pbPDA->setValue(0);
    cmdCancel = new QPushButton(GetText(306), this);
    layout->addWidget(lblProgress);
    layout->addWidget(pbPDA);
    layout->addWidget(cmdCancel, 0, Qt::AlignRight);
    // A fixed border: room for the longest step text on two lines, so the
    // window keeps its size from step to step.
    lblProgress->setWordWrap(true);
    lblProgress->setMinimumHeight(2 * lblProgress->fontMetrics().lineSpacing());
    ensurePolished();
    setFixedSize(std::max(sizeHint().width(), 360), sizeHint().height());
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        close();
    });
}

frmPDASync::~frmPDASync() = default;

void frmPDASync::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once the window is on the screen.
    if (!started_) {
        // Set before the timer fires: a window hidden and shown again gets another showEvent, and
        // must not start a second export.
        started_ = true;
        QTimer::singleShot(1, this, &frmPDASync::DoProcess);
    }
}

bool frmPDASync::pause(int step)
{
    // The client's end, meanwhile, ends the run at its next step.
    if (!loop_)
        QCoreApplication::processEvents();
    else if (!loop_->pump())
        cancel_ = true;
    // Called before cancel_ is read, so a cancel made inside the hook already counts for this
    // step.
    if (onPause)
        onPause(step);
    return !cancel_;
}

void frmPDASync::finish(int text, bool information, const QString& detail)
{
    QString message = GetText(text);
    if (!detail.isEmpty())
        message += QLatin1Char('\n') + detail;
    mrv::login::messageBoxes().show(this, information ? QMessageBox::Information : QMessageBox::Warning,
                                    QStringLiteral("PDA"), message, QMessageBox::Ok);
    close();
}

void frmPDASync::DoProcess()
{
    mrv::windows::WindowLoop loop(this);
    // The guard is declared after the loop and so destroyed before it: on each return or exception
    // loop_ is cleared while the loop still exists, and pause never follows a dangling pointer.
    loop_ = &loop;
    struct Forget {
        mrv::windows::WindowLoop*& loop;
        ~Forget() { loop = nullptr; }
    } forget{loop_};
    try {
        lblProgress->setText(GetText(373));
        pbPDA->setValue(1);
        // The result is not used here; cancel_ stays set, so a cancel at this point ends the run
        // at pause(2) if the checks between pass.
        pause(1);
        QString folder;
        const std::int32_t found = link_->CEGetAppPath(&folder);
        if (found == -2)
            return finish(384);
        if (found == -1)
            return finish(374);
        // The start step appends the program's name directly to folder, so the separator has to be
        // there.
        if (!folder.endsWith(QLatin1Char('/')))
            folder += QLatin1Char('/');
        if (link_->CEPathProps(folder) != 2)
            return finish(374);
        lblProgress->setText(GetText(375));
        pbPDA->setValue(2);
        if (!pause(2))
            return;
        link_->CEStopProcess(QStringLiteral("pvbload.exe"));
        lblProgress->setText(GetText(376));
        pbPDA->setValue(3);
        if (!pause(3))
            return;
        // The new copy replaces the old one only once it is complete, so
        // the old one stays until then.
        QString error;
        if (ExportToHandheld(db_, folder, &error) != 0)
            return finish(377, false, error);
        lblProgress->setText(GetText(378));
        pbPDA->setValue(4);
        if (!pause(4))
            return;
        if (link_->CEStartProcess(folder + QStringLiteral("uvistal.exe")) != 0)
            return finish(379);
        pbPDA->setValue(5);
        // Everything is done by now, so a cancel here no longer changes the outcome and the
        // success message still follows.
        pause(5);
        finish(380, true);
    } catch (const std::exception& e) {
        // Never the success message for a failure.
        finish(6411, false, QString::fromUtf8(e.what()));
    }
}

} // namespace mrv::client::settings
