/*
 * Asks for a new expiry date, a new action at expiry, or both, and keeps the answer for the caller
 * to read after the dialog closes. Two check boxes switch their halves on; their handlers and
 * updateOptions keep the dependent widgets enabled to match. accept and reject settle Cancelled
 * and ExpDate, while WhenExpired reads the action from the widgets, so it must be asked while the
 * dialog object still exists. The dialog itself writes nothing to the recordings.
 */
#include "browser/frmChangeExpiration.h"

#include "mrvarchloc/frmAddArchLocation.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/TimePicker.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace mrv::player {
namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// The suite's archive location dialog on the player's database, browsing
// the folders of the server the player works with.
std::function<void(QWidget*)>& addLocationDialog()
{
    // One function object is shared by all instances of the dialog and handed out by reference, so
    // setAddLocationDialog can replace it. The session state is read when the dialog opens, not
    // when the function is stored.
    static std::function<void(QWidget*)> open = [](QWidget* owner) {
        const StartState& st = session::State();
        mrv::client::frmAddArchLocation::Show(session::Db(), owner, st.RemoteMode, st.RemoteHost, st.RemotePort,
                                              st.RemotePassword);
    };
    return open;
}

} // namespace

void frmChangeExpiration::setAddLocationDialog(std::function<void(QWidget* owner)> open)
{
    addLocationDialog() = std::move(open);
}

frmChangeExpiration::frmChangeExpiration(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmChangeExpiration"));
    setWindowTitle(GetTextOrEnglish(28102));
    chkChangeDate = new QCheckBox(GetTextOrEnglish(28124), this);
    chkChangeDate->setObjectName(QStringLiteral("chkChangeDate"));
    cboDate1 = new QDateEdit(QDate::currentDate(), this);
    cboDate1->setObjectName(QStringLiteral("cboDate1"));
    cboDate1->setCalendarPopup(true);
    // Both boxes start unticked, so what depends on them starts disabled; the toggled handlers
    // below enable it.
    cboDate1->setEnabled(false);
    tpCadTime = new TimePicker(this);
    tpCadTime->setObjectName(QStringLiteral("tpCadTime"));
    tpCadTime->setEnabled(false);
    chkChangeAction = new QCheckBox(GetTextOrEnglish(28125), this);
    chkChangeAction->setObjectName(QStringLiteral("chkChangeAction"));
    optWhenExpired[0] = new QRadioButton(GetTextOrEnglish(28105), this);
    optWhenExpired[1] = new QRadioButton(QStringLiteral("Archiving"), this);
    for (int i = 0; i < 2; ++i) {
        optWhenExpired[i]->setObjectName(QStringLiteral("optWhenExpired%1").arg(i));
        optWhenExpired[i]->setEnabled(false);
    }
    optWhenExpired[0]->setChecked(true);
    cboArchLocations = new QComboBox(this);
    cboArchLocations->setObjectName(QStringLiteral("cboArchLocations"));
    cboArchLocations->setEnabled(false);
    imgNewArchLocation = new QToolButton(this);
    imgNewArchLocation->setObjectName(QStringLiteral("imgNewArchLocation"));
    imgNewArchLocation->setText(QStringLiteral("+"));
    imgNewArchLocation->setEnabled(false);
    cmdOK = new QPushButton(GetTextOrEnglish(28126), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(GetTextOrEnglish(28127), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* grid = new QGridLayout(this);
    grid->addWidget(chkChangeDate, 0, 0, 1, 3);
    grid->addWidget(cboDate1, 1, 0, 1, 2);
    grid->addWidget(tpCadTime, 1, 2);
    grid->addWidget(chkChangeAction, 2, 0, 1, 3);
    grid->addWidget(optWhenExpired[0], 3, 0, 1, 3);
    grid->addWidget(optWhenExpired[1], 4, 0, 1, 3);
    grid->addWidget(cboArchLocations, 5, 0, 1, 2);
    grid->addWidget(imgNewArchLocation, 5, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    grid->addLayout(buttons, 6, 0, 1, 3);

    // Connected only now that all widgets exist: updateOptions uses the combo box and the add
    // button, and the setChecked call above would already have run it.
    for (auto* o : optWhenExpired)
        connect(o, &QRadioButton::toggled, this, [this] { updateOptions(); });
    connect(chkChangeDate, &QCheckBox::toggled, this, [this](bool on) {
        cboDate1->setEnabled(on);
        tpCadTime->setEnabled(on);
    });
    connect(chkChangeAction, &QCheckBox::toggled, this, [this](bool on) {
        // Without archive locations the choice goes back to the first option and both stay
        // disabled, even with the box ticked.
        const bool archives = mrv::brennix::CGlobal::version() >= 40;
        if (!archives)
            optWhenExpired[0]->setChecked(true);
        for (auto* o : optWhenExpired)
            o->setEnabled(on && archives);
        // Ticking the box does not toggle a radio button, so the archive widgets have to be
        // brought up to date here.
        updateOptions();
    });
    connect(imgNewArchLocation, &QToolButton::clicked, this, [this] {
        if (addLocationDialog()) {
            addLocationDialog()(this);
            // Reads the list again so that a location just added appears. This also clears the
            // selection, and the user has to choose again.
            FillArchLocations();
        }
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmChangeExpiration::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmChangeExpiration::reject);
    mrv::lang::mdl_ml::TranslateForm(this);
    // Databases before archive locations have no action at expiry.
    if (mrv::brennix::CGlobal::version() < 40)
        chkChangeAction->setEnabled(false);
    else
        FillArchLocations();
}

void frmChangeExpiration::FillArchLocations()
{
    // The list is filled more than once, so old entries go first or they would appear twice.
    cboArchLocations->clear();
    mrv::brennix::C_Rcd rcd;
    if (rcd.OpenRcd(mrv::brennix::Sql("select id,nm from archlocations where id>=0 order by nm asc"),
                    session::Db()) == 0)
        for (; !rcd.RECEOF(); rcd.MoveNext())
            cboArchLocations->addItem(rcd.Values(1).toString(), rcd.Values(0).toInt());
    rcd.CloseRcd();
    // QComboBox selects the first item added to an empty list by itself; resetting to -1 makes the
    // user choose a location knowingly.
    cboArchLocations->setCurrentIndex(-1);
}

void frmChangeExpiration::updateOptions()
{
    const bool archive = chkChangeAction->isChecked() && optWhenExpired[1]->isChecked();
    // Called from both check box and radio button handlers, as the archive widgets depend on the
    // two together.
    cboArchLocations->setEnabled(archive);
    // Adding a location needs the program's dialog for it.
    imgNewArchLocation->setEnabled(archive && static_cast<bool>(addLocationDialog()));
}

// No value means the action is to stay as it is. -1 stands for the first option, and also for
// archiving with no location chosen; any other number is the id of a location. The two cannot be
// confused, because FillArchLocations loads only ids from 0 up.
std::optional<int> frmChangeExpiration::WhenExpired() const
{
    if (Cancelled || !chkChangeAction->isChecked())
        return std::nullopt;
    if (!optWhenExpired[1]->isChecked() || cboArchLocations->currentIndex() < 0)
        return -1;
    return cboArchLocations->currentData().toInt();
}

void frmChangeExpiration::accept()
{
    // OK with neither box ticked counts as cancelled although the dialog closes as accepted, so
    // callers must look at Cancelled and not just at the dialog's result.
    Cancelled = !chkChangeDate->isChecked() && !chkChangeAction->isChecked();
    // Drops the date of an earlier showing, so a value is there only when this one set it.
    ExpDate.reset();
    if (!Cancelled && chkChangeDate->isChecked()) {
        const QDate date = cboDate1->date();
        // An invalid date cancels the whole change, the action included, since WhenExpired returns
        // nothing once Cancelled is set.
        if (!date.isValid())
            Cancelled = true;
        else
            ExpDate = mrv::brennix::toDayNumber(
                QDateTime(date, QTime(tpCadTime->hours(), tpCadTime->minutes())));
    }
    QDialog::accept();
}

void frmChangeExpiration::reject()
{
    // Escape and the window's close button end here as well, so every way out without OK leaves
    // the same state.
    Cancelled = true;
    ExpDate.reset();
    QDialog::reject();
}

} // namespace mrv::player
