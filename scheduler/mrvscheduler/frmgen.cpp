/*
 * Edits a program's general properties: name, active switch, validity span, and how long
 * recordings are kept and what happens to them afterwards. setDbProg copies the program into the
 * fields with filling_ set, the handlers grey dependent fields and log the user's changes, and
 * SaveData checks everything before it writes back. Retention is one number of hours in the
 * program but months, days and hours on the page. The archive choice needs database level 40;
 * below that, deletion is the fixed choice. unlisted_ carries a stored archive location that the
 * list does not contain.
 */
#include "mrvscheduler/frmgen.h"

#include "mrvscheduler/C_Prog.h"
#include "mrvscheduler/DateField.h"
#include "mrvscheduler/frmCal.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvarchloc/frmAddArchLocation.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/TimePicker.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"

#include "database/CGlobal.h"
#include "database/C_Rcd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::scheduler {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

// Normal top of the months box; setDbProg raises it for a longer stored retention.
constexpr int kMaxMonths = 250;

// Decides in one place whether archive locations are loaded, offered and saved.
bool archiveLevel() { return mrv::brennix::CGlobal::version() >= 40; }

// Focus changes of a field, handed to a function.
class FocusWatch : public QObject {
public:
    // The parent owns the watcher, which therefore lives as long as the page it reports to.
    FocusWatch(QObject* parent, std::function<void(bool in)> f) : QObject(parent), f_(std::move(f)) {}
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
            f_(e->type() == QEvent::FocusIn);
        // The event is only observed; returning true would keep it from the field.
        return false;
    }

private:
    std::function<void(bool)> f_;
};

QSpinBox* retentionBox(QWidget* parent, const char* name, int max)
{
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, max);
    box->setAlignment(Qt::AlignRight);
    // The arrows change the value; the text cannot be typed.
    if (auto* text = box->findChild<QLineEdit*>())
        text->setReadOnly(true);
    return box;
}

} // namespace

// Returns a reference to one static function, so a replacement applies to all pages. The default
// opens the form for a new archive location with the connection settings from main_mdl's state.
std::function<void(QWidget*)>& frmgen::newLocationOpener()
{
    static std::function<void(QWidget*)> open = [](QWidget* owner) {
        const auto& st = main_mdl::State();
        mrv::client::frmAddArchLocation::Show(main_mdl::Db(), owner, st.RemoteMode, st.RemoteSrvHost, st.RemoteSrvPort,
                                              st.RemoteSrvPassword);
    };
    return open;
}

// A month counts as 30 days, 720 hours. Two months, 3 days and 4 hours give 1440 + 72 + 4 = 1516.
std::int32_t frmgen::RetentionHours(int months, int days, int hours) { return months * 720 + days * 24 + hours; }

// The reverse of RetentionHours: 1000 hours give 1 month, leaving 280, which are 11 days and 16
// hours. The split is normalised, so a value entered as 24 hours comes back as 1 day.
void frmgen::SplitRetention(std::int32_t hours, int* months, int* days, int* rest)
{
    *months = hours / 720;
    *days = hours % 720 / 24;
    *rest = hours % 720 % 24;
}

// Builds the fields first, then translates them, sets the greying that fits the unticked boxes,
// and connects the handlers last, so that no setup step reaches a handler.
frmgen::frmgen(QWidget* parent) : ProgPage(parent)
{
    setObjectName(QStringLiteral("frmgen"));
    auto* l = new QGridLayout(this);
    txt_nm = new QLineEdit(this);
    txt_nm->setObjectName(QStringLiteral("txt_nm"));
    txt_nm->setMaxLength(50);
    // A second pointer to the same field, not another widget.
    txtName = txt_nm;
    chk_actv = new QCheckBox(QStringLiteral("239"), this);
    chk_actv->setObjectName(QStringLiteral("chk_actv"));
    l->addWidget(new QLabel(QStringLiteral("114:"), this), 0, 0);
    l->addWidget(txt_nm, 0, 1, 1, 3);
    l->addWidget(chk_actv, 1, 1, 1, 3);

    // Validity.
    Chk_val = new QCheckBox(QStringLiteral("235"), this);
    Chk_val->setObjectName(QStringLiteral("Chk_val"));
    auto* fraVal = new QGroupBox(this);
    auto* v = new QGridLayout(fraVal);
    cboDate1 = new DateField(fraVal);
    cboDate1->setObjectName(QStringLiteral("cboDate1"));
    cboDate2 = new DateField(fraVal);
    cboDate2->setObjectName(QStringLiteral("cboDate2"));
    tmps = new mrv::player::TimePicker(fraVal);
    tmps->setObjectName(QStringLiteral("tmps"));
    Tmpe = new mrv::player::TimePicker(fraVal);
    Tmpe->setObjectName(QStringLiteral("Tmpe"));
    v->addWidget(Chk_val, 0, 0, 1, 3);
    v->addWidget(new QLabel(QStringLiteral("236:"), fraVal), 1, 0);
    v->addWidget(cboDate1, 1, 1);
    v->addWidget(tmps, 1, 2);
    v->addWidget(new QLabel(QStringLiteral("237:"), fraVal), 2, 0);
    v->addWidget(cboDate2, 2, 1);
    v->addWidget(Tmpe, 2, 2);
    l->addWidget(fraVal, 2, 0, 1, 4);

    // Retention and expiry.
    Chk_prdo = new QCheckBox(QStringLiteral("238"), this);
    Chk_prdo->setObjectName(QStringLiteral("Chk_prdo"));
    auto* fraPrdo = new QGroupBox(this);
    auto* r = new QGridLayout(fraPrdo);
    udMonths = retentionBox(fraPrdo, "txt_m", kMaxMonths);
    udDays = retentionBox(fraPrdo, "txt_d", 250);
    udHours = retentionBox(fraPrdo, "txt_h", 24);
    r->addWidget(Chk_prdo, 0, 0, 1, 6);
    const char* units[] = {"124", "125", "126"};
    QSpinBox* boxes[] = {udMonths, udDays, udHours};
    for (int i = 0; i < 3; ++i) {
        // Boxes take columns 0, 2 and 4, their units the columns 1, 3 and 5.
        r->addWidget(boxes[i], 1, i * 2);
        auto* unit = new QLabel(QString::fromLatin1(units[i]), fraPrdo);
        // Gives the names Label124, Label125 and Label126, by which enableRetention finds these
        // labels; a renamed one would no longer be greyed.
        unit->setObjectName(QStringLiteral("Label%1").arg(units[i]));
        r->addWidget(unit, 1, i * 2 + 1);
    }
    Label4 = new QLabel(QStringLiteral("540:"), fraPrdo);
    Label4->setObjectName(QStringLiteral("Label4"));
    optWhenExpired0 = new QRadioButton(QStringLiteral("512"), fraPrdo);
    optWhenExpired0->setObjectName(QStringLiteral("optWhenExpired0"));
    optWhenExpired1 = new QRadioButton(QStringLiteral("24077"), fraPrdo);
    optWhenExpired1->setObjectName(QStringLiteral("optWhenExpired1"));
    optWhenExpired0->setChecked(true);
    cboArchLocations = new QComboBox(fraPrdo);
    cboArchLocations->setObjectName(QStringLiteral("cboArchLocations"));
    imgNewArchLocation = new QToolButton(fraPrdo);
    imgNewArchLocation->setObjectName(QStringLiteral("imgNewArchLocation"));
    imgNewArchLocation->setIcon(mrv::windows::IconTable::icon(QStringLiteral("add")));
    r->addWidget(Label4, 2, 0, 1, 6);
    r->addWidget(optWhenExpired0, 3, 0, 1, 6);
    r->addWidget(optWhenExpired1, 4, 0, 1, 2);
    r->addWidget(cboArchLocations, 4, 2, 1, 3);
    r->addWidget(imgNewArchLocation, 4, 5);
    l->addWidget(fraPrdo, 3, 0, 1, 4);
    l->setRowStretch(4, 1);

    mrv::lang::mdl_ml::TranslateForm(this);
    if (archiveLevel())
        LoadArchLocations();

    // Done by hand because an unticked box that was never switched has not emitted toggled.
    for (QWidget* w : std::initializer_list<QWidget*>{cboDate1, cboDate2, tmps, Tmpe})
        w->setEnabled(false);
    enableRetention();

    // The name is logged once on leaving the field, if it was edited, and not at each keystroke.
    txt_nm->installEventFilter(new FocusWatch(this, [this](bool in) {
        if (in) {
            txt_nm->selectAll();
        } else if (nameEdited_) {
            nameEdited_ = false;
            onScreenLog(5092, 5061, GetText(114) + QLatin1Char('\t') + txt_nm->text());
        }
    }));
    connect(txt_nm, &QLineEdit::textEdited, this, [this] {
        if (loggable())
            nameEdited_ = true;
    });
    // Entering a time field is enough to mark the times as touched; SaveData then logs the span.
    for (auto* picker : {tmps, Tmpe})
        picker->txtTime->installEventFilter(new FocusWatch(this, [this](bool in) {
            if (in)
                timeTouched_ = true;
        }));
    connect(chk_actv, &QCheckBox::toggled, this, [this](bool on) { logSwitch(on, true, GetText(239)); });
    // Dates and times can be edited just while the validity box is ticked.
    connect(Chk_val, &QCheckBox::toggled, this, [this](bool on) {
        for (QWidget* w : std::initializer_list<QWidget*>{cboDate1, cboDate2, tmps, Tmpe})
            w->setEnabled(on);
        logSwitch(on, false, GetText(235));
    });
    connect(Chk_prdo, &QCheckBox::toggled, this, [this](bool on) {
        enableRetention();
        // The delete option's step, as after its click.
        onScreenLog(optWhenExpired0->isChecked() ? 5072 : 5091, optWhenExpired0->isChecked() ? 5077 : 5078,
                    GetText(512) + QLatin1Char(' ') + GetText(540) + QLatin1Char(' ') + GetText(110));
        logSwitch(on, false, GetText(238));
    });
    // The two options exclude each other, so choosing either one toggles this button. That is why
    // enableArchive is called here for both directions, while the log entry is for switching on.
    connect(optWhenExpired0, &QRadioButton::toggled, this, [this](bool on) {
        enableArchive();
        if (on)
            onScreenLog(5072, 5077, GetText(512) + QLatin1Char(' ') + GetText(540) + QLatin1Char(' ') + GetText(110));
    });
    connect(optWhenExpired1, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            onScreenLog(5072, 5077, GetText(24077) + QLatin1Char(' ') + GetText(540) + QLatin1Char(' ') + GetText(110));
    });
    // activated comes from the user's choice and not from setCurrentIndex. A choice made here
    // replaces the remembered unlisted location.
    connect(cboArchLocations, &QComboBox::activated, this, [this] {
        unlisted_ = -1;
        onScreenLog(5092, 5061, GetText(234) + QLatin1Char(' ') + GetText(24077) + QLatin1Char('\t') +
                                    cboArchLocations->currentText());
    });
    // setValue in setDbProg raises this signal too; onScreenLog drops those calls through
    // filling_.
    connect(udMonths, &QSpinBox::valueChanged, this, [this](int value) {
        onScreenLog(5092, 5061, GetText(124) + QLatin1Char('\t') + QString::number(value) + QLatin1Char(' ') + GetText(124));
    });
    connect(udDays, &QSpinBox::valueChanged, this, [this](int value) {
        onScreenLog(5092, 5061, GetText(123) + QLatin1Char('\t') + QString::number(value) + QLatin1Char(' ') + GetText(125));
    });
    connect(udHours, &QSpinBox::valueChanged, this, [this](int value) {
        onScreenLog(5092, 5061, GetText(123) + QLatin1Char('\t') + QString::number(value) + QLatin1Char(' ') + GetText(126));
    });
    // Reloading after the opener returns lets a new location appear in the list. No entry is
    // selected afterwards.
    connect(imgNewArchLocation, &QToolButton::clicked, this, [this] {
        newLocationOpener()(this);
        LoadArchLocations();
    });
    // Field 1 is the start date; another number is taken as the end, and the matching time is
    // logged with it.
    cal_.Attach(this, cboDate1, cboDate2, [this](int field, const QDate&) {
        DateField* box = field == 1 ? cboDate1 : cboDate2;
        onScreenLog(5092, 5061,
                    GetText(5112) + QLatin1Char('\t') + GetText(field == 1 ? 236 : 237) + QLatin1Char(':') +
                        box->currentText() + QLatin1Char(' ') + (field == 1 ? tmps : Tmpe)->Time());
    });
}

// True for changes the user makes: a program is set, setDbProg is not filling the fields, and the
// page is on screen.
bool frmgen::loggable() const { return prog_ && !filling_ && isVisible(); }

// Takes two event numbers, the first for a program not yet stored and the second for a stored one,
// whose name is then appended.
void frmgen::onScreenLog(std::int32_t newId, std::int32_t storedId, const QString& text)
{
    if (!loggable())
        return;
    QString entry = text;
    if (stored_)
        entry += QLatin1Char('\t') + GetText(267) + QLatin1Char('\t') + prog_->nm;
    mrv::userlog::gbl_funcs::WriteUserLog(stored_ ? storedId : newId, entry);
}

// Ticking the validity box of a new program gives 5072, ticking the active box 5091; for a stored
// program these are 5077 and 5078.
void frmgen::logSwitch(bool on, bool activeBox, const QString& text)
{
    // The active box maps "on" to the numbers the other boxes use for "off".
    const bool first = activeBox ? !on : on;
    onScreenLog(first ? 5072 : 5091, first ? 5077 : 5078, text);
}

// Greys the retention part to match its box. It ends with enableArchive, since the archive fields
// depend on this box as well as on the option.
void frmgen::enableRetention()
{
    const bool on = Chk_prdo->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{udMonths, udDays, udHours})
        w->setEnabled(on);
    for (QLabel* unit : findChildren<QLabel*>(QRegularExpression(QStringLiteral("^Label12[456]$"))))
        unit->setEnabled(on);
    // Without archive support both options stay grey and deletion is selected, so an archive
    // choice cannot linger unseen.
    if (!archiveLevel()) {
        Label4->setEnabled(false);
        optWhenExpired0->setEnabled(false);
        optWhenExpired1->setEnabled(false);
        optWhenExpired0->setChecked(true);
    } else {
        Label4->setEnabled(on);
        optWhenExpired0->setEnabled(on);
        optWhenExpired1->setEnabled(on);
    }
    enableArchive();
}

// The location list and its add key need both the retention box and the archive option.
void frmgen::enableArchive()
{
    const bool on = Chk_prdo->isChecked() && optWhenExpired1->isChecked();
    cboArchLocations->setEnabled(on);
    imgNewArchLocation->setEnabled(on);
}

// Fills the list with names and keeps each id as the item's data, where findData and SaveData look
// for it. Negative ids are left out, and if the query fails the list stays empty.
void frmgen::LoadArchLocations()
{
    cboArchLocations->clear();
    C_Rcd r;
    if (r.OpenRcd(Sql("select id,nm from archlocations where id>=0 order by nm asc"), main_mdl::Db()) == 0)
        for (; !r.RECEOF(); r.MoveNext())
            cboArchLocations->addItem(r.Values(1).toString(), r.Values(0).toInt());
    r.CloseRcd();
    // A combo box selects its first item by itself when it is filled. Clearing that makes a
    // missing choice visible to SaveData, instead of silently taking the first location.
    cboArchLocations->setCurrentIndex(-1);
}

// Copies the program into the fields. With null it just forgets the old program: the fields keep
// their contents, and SaveData and the log do nothing.
void frmgen::setDbProg(C_Prog* prog)
{
    prog_ = prog;
    if (!prog)
        return;
    // Silences the log while the setters below raise the same signals as the user's own changes.
    filling_ = true;
    stored_ = prog->DbCod >= 0;
    txt_nm->setText(prog->nm);
    // A valid start time is what marks a limited validity; SaveData stores invalid times when the
    // box is off.
    if (prog->Vtms.isValid()) {
        Chk_val->setChecked(true);
        cboDate1->setDate(prog->Vtms.date());
        cboDate2->setDate(prog->Vtme.date());
        tmps->setTime(prog->Vtms.time().toString(QStringLiteral("HH:mm")));
        Tmpe->setTime(prog->Vtme.time().toString(QStringLiteral("HH:mm")));
    } else {
        Chk_val->setChecked(false);
        cboDate1->setDate(QDate::currentDate());
        cboDate2->setDate(QDate::currentDate());
    }
    // Reset for each program, so that a location remembered for the previous one is not saved into
    // this one.
    unlisted_ = -1;
    if (prog->rtm < 1) {
        Chk_prdo->setChecked(false);
    } else {
        Chk_prdo->setChecked(true);
        int months = 0;
        int days = 0;
        int hours = 0;
        // For example, 200000 hours give 277 months, 23 days and 8 hours. The months box then has
        // its maximum raised from 250 to 277; otherwise it would cut the value, and saving would
        // shorten the retention.
        SplitRetention(prog->rtm, &months, &days, &hours);
        // A stored retention beyond the arrows' range still shows as it is.
        udMonths->setMaximum(std::max(kMaxMonths, months));
        udMonths->setValue(months);
        udDays->setValue(days);
        udHours->setValue(hours);
        if (archiveLevel()) {
            // Loaded again before the search below, so locations added since the page was built
            // can be found.
            LoadArchLocations();
            // -1 stands for deletion; another value is the id of an archive location.
            if (prog->WhenExpired == -1) {
                optWhenExpired0->setChecked(true);
            } else {
                optWhenExpired1->setChecked(true);
                const int index = cboArchLocations->findData(static_cast<int>(prog->WhenExpired));
                cboArchLocations->setCurrentIndex(index);
                // The stored id is kept aside when no item carries it, so saving without a new
                // choice writes the same id back.
                if (index < 0)
                    unlisted_ = prog->WhenExpired;
            }
        }
    }
    // The box says "Program active"; the program's flag (and the stored
    // column the recording service reads) says switched off.
    chk_actv->setChecked(!prog->actv);
    // Called directly because setChecked emits nothing when the state stays the same, and the
    // greying must fit in that case too.
    enableRetention();
    filling_ = false;
}

// Returns -1 with a message when a check fails, otherwise 0. Both checks come before the first
// write, so a refusal leaves the program as it was.
std::int16_t frmgen::SaveData()
{
    if (!prog_)
        return 0;
    // Both stay invalid when the validity box is off, and are stored that way to mean no limit.
    QDateTime start;
    QDateTime end;
    if (Chk_val->isChecked()) {
        start = QDateTime(cboDate1->date(), QTime(tmps->hours(), tmps->minutes()));
        end = QDateTime(cboDate2->date(), QTime(Tmpe->hours(), Tmpe->minutes()));
        // An end equal to the start is accepted.
        if (end < start) {
            mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(906), GetText(24070), QMessageBox::Ok);
            return -1;
        }
    }
    const bool retention = Chk_prdo->isChecked();
    const bool archive = retention && archiveLevel() && optWhenExpired1->isChecked();
    // Archiving needs a destination: either a selected item or the stored location remembered in
    // unlisted_.
    if (archive && cboArchLocations->currentIndex() < 0 && unlisted_ < 0) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetText(906), GetText(24071), QMessageBox::Ok);
        return -1;
    }

    // Written before the log call below, which appends the program's name for a stored program and
    // so uses the new one.
    prog_->nm = txt_nm->text();
    if (Chk_val->isChecked() && timeTouched_) {
        onScreenLog(5092, 5061,
                    GetText(5112) + QLatin1Char('\t') + GetText(236) + QLatin1Char(':') + cboDate1->currentText() +
                        QLatin1Char(' ') + tmps->Time() + QLatin1Char(' ') + GetText(237) + QLatin1Char(':') +
                        cboDate2->currentText() + QLatin1Char(' ') + Tmpe->Time());
        timeTouched_ = false;
    }
    prog_->Vtms = start;
    prog_->Vtme = end;
    // Inverted as in setDbProg: a ticked box stores false.
    prog_->actv = !chk_actv->isChecked();
    // Zero hours mean no retention, which setDbProg shows as an unticked box. WhenExpired keeps
    // its value here.
    if (!retention) {
        prog_->rtm = 0;
        return 0;
    }
    prog_->rtm = RetentionHours(udMonths->value(), udDays->value(), udHours->value());
    // Below level 40 WhenExpired is left untouched.
    if (!archiveLevel())
        return 0;
    // Deletion stores -1. For archiving, a selected item wins over the remembered location, which
    // is written back when nothing is selected.
    if (!archive)
        prog_->WhenExpired = -1;
    else if (cboArchLocations->currentIndex() >= 0)
        prog_->WhenExpired = cboArchLocations->currentData().toInt();
    else
        prog_->WhenExpired = unlisted_;
    return 0;
}

} // namespace mrv::scheduler
