/*
 * Builds the options dialog of a download, keeps its controls in step with the chosen scope, and
 * turns the choice into a folder and two FILETIME bounds when OK is pressed. The scope rule
 * enables the interval group and hands over to the interval rule, which enables either the date
 * row or the event row and has the event lists read from the database. The recording ids have to
 * be set before that, as the lists are built from them. The results live in members that stay
 * valid after the dialog is hidden, and a bound of 0 means that side is open.
 */
#include "downloads/frmDownloadProps.h"

#include "downloads/DateBoxes.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/TimePicker.h"
#include "mrvplayer/gbl_BrowseFolder.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::player {

namespace bx = mrv::brennix;
using mrv::lang::mdl_ml::GetText;

namespace {

// Local date and time as an OLE date. Seconds are set to 0, so an end picked as 10:30 means
// 10:30:00 and not the end of that minute.
double oleOf(const QDate& d, int h, int m)
{
    return mrv::platform::toOleDate({d.year(), d.month(), d.day(), h, m, 0, 0});
}

// Serves both as the text the folder box starts with and as the fallback in ok() when that box is
// blank, so the two agree.
QString recordsFolder()
{
    return QDir(QString::fromStdString(mrv::platform::InstallationFolder::root().string())).filePath(
        QStringLiteral("Records"));
}

// The first value of a one-value query; false when there is none.
bool oneValue(const QString& sql, double& out)
{
    bx::C_Rcd rcd;
    bool found = false;
    if (rcd.OpenRcd(bx::Sql(sql), session::Db(), 3) == 0 && !rcd.RECEOF()) {
        const QVariant v = rcd.Values(0);
        // An aggregate such as min() over no matching rows still yields one row, holding NULL.
        // Without this test it would be read as the date 0 instead of as no value.
        if (!v.isNull() && v.isValid() && !v.toString().isEmpty()) {
            out = v.toDouble();
            found = true;
        }
    }
    rcd.CloseRcd();
    return found;
}

} // namespace

frmDownloadProps::frmDownloadProps(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDownloadProps"));
    // Numeric captions are text ids of the kind GetText takes: 189 and 213 are used both ways
    // here. TranslateForm is given the dialog at the end of the constructor, so a new captioned
    // widget belongs before that call.
    setWindowTitle(QStringLiteral("907"));
    auto* layout = new QVBoxLayout(this);

    auto* frame1 = new QGroupBox(QStringLiteral("908"), this);
    frame1->setObjectName(QStringLiteral("Frame1"));
    // Radio buttons exclude each other among siblings of one parent. The scope pair sits in Frame1
    // and the interval pair in Frame3, so the pairs stay independent; moving them under one parent
    // would let only one of the four be checked.
    optScope[0] = new QRadioButton(QStringLiteral("909"), frame1);
    optScope[1] = new QRadioButton(QStringLiteral("910"), frame1);
    optScope[0]->setChecked(true);
    Frame3 = new QGroupBox(QStringLiteral("911"), frame1);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    optInterval[0] = new QRadioButton(QStringLiteral("912"), Frame3);
    optInterval[1] = new QRadioButton(QStringLiteral("913"), Frame3);
    optInterval[0]->setChecked(true);
    for (int i = 0; i < 2; ++i) {
        optScope[i]->setObjectName(QStringLiteral("optScope%1").arg(i));
        optInterval[i]->setObjectName(QStringLiteral("optInterval%1").arg(i));
    }
    cboDate1 = NewDateBox("cboDate1", "cmdDate1", Frame3, &cmdDate1);
    cboDate2 = NewDateBox("cboDate2", "cmdDate2", Frame3, &cmdDate2);
    tpInitTime = new TimePicker(Frame3);
    tpEndTime = new TimePicker(Frame3);
    cboStartMarker = new QComboBox(Frame3);
    cboStartMarker->setObjectName(QStringLiteral("cboStartMarker"));
    cboEndMarker = new QComboBox(Frame3);
    cboEndMarker->setObjectName(QStringLiteral("cboEndMarker"));
    // The labels are kept so that intervalRule can grey them together with the fields of their
    // row.
    row0_ = {new QLabel(QStringLiteral("189"), Frame3), new QLabel(QStringLiteral("213"), Frame3)};
    row1_ = {new QLabel(QStringLiteral("189"), Frame3), new QLabel(QStringLiteral("213"), Frame3)};
    {
        auto* g = new QGridLayout(Frame3);
        g->addWidget(optInterval[0], 0, 0, 1, 4);
        g->addWidget(row0_[0], 1, 0);
        g->addWidget(cboDate1, 1, 1);
        g->addWidget(cmdDate1, 1, 2);
        g->addWidget(tpInitTime, 1, 3);
        g->addWidget(row0_[1], 2, 0);
        g->addWidget(cboDate2, 2, 1);
        g->addWidget(cmdDate2, 2, 2);
        g->addWidget(tpEndTime, 2, 3);
        g->addWidget(optInterval[1], 3, 0, 1, 4);
        g->addWidget(row1_[0], 4, 0);
        g->addWidget(cboStartMarker, 4, 1, 1, 3);
        g->addWidget(row1_[1], 5, 0);
        g->addWidget(cboEndMarker, 5, 1, 1, 3);
        auto* v = new QVBoxLayout(frame1);
        v->addWidget(optScope[0]);
        v->addWidget(optScope[1]);
        v->addWidget(Frame3);
    }
    layout->addWidget(frame1);

    // Groups the dialog never shows.
    fraRecoding = new QGroupBox(QStringLiteral("838"), this);
    fraRecoding->setObjectName(QStringLiteral("fraRecoding"));
    chkRecode = new QCheckBox(QStringLiteral("837"), fraRecoding);
    sldScale = new QSlider(Qt::Horizontal, fraRecoding);
    sldScale->setRange(1, 4);
    sldScale->setValue(4);
    sldQuality = new QSlider(Qt::Horizontal, fraRecoding);
    sldQuality->setRange(1, 10);
    sldQuality->setValue(5);
    optMJPEG = new QRadioButton(QStringLiteral("MJPEG"), fraRecoding);
    optMPEG4 = new QRadioButton(QStringLiteral("MPEG-4"), fraRecoding);
    optH264 = new QRadioButton(QStringLiteral("H.264"), fraRecoding);
    optMJPEG->setChecked(true);
    {
        auto* v = new QVBoxLayout(fraRecoding);
        for (QWidget* w : std::initializer_list<QWidget*>{chkRecode, sldScale, sldQuality, optMJPEG, optMPEG4, optH264})
            v->addWidget(w);
    }
    // Hidden, yet fully built: Recode, Stream, Quality and RecScale read these widgets and would
    // dereference null pointers without them.
    fraRecoding->hide();
    Frame2 = new QGroupBox(QStringLiteral("914"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->hide();
    Frame5 = new QGroupBox(QStringLiteral("393"), this);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Frame5->hide();

    auto* frame4 = new QGroupBox(QStringLiteral("916"), this);
    frame4->setObjectName(QStringLiteral("Frame4"));
    Txt_Dir = new QLineEdit(frame4);
    Txt_Dir->setObjectName(QStringLiteral("Txt_Dir"));
    Cmd_Dir = new QPushButton(QStringLiteral("...."), frame4);
    Cmd_Dir->setObjectName(QStringLiteral("Cmd_Dir"));
    {
        auto* h = new QHBoxLayout(frame4);
        h->addWidget(Txt_Dir, 1);
        h->addWidget(Cmd_Dir);
    }
    layout->addWidget(frame4);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("302"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    {
        auto* h = new QHBoxLayout;
        h->addStretch();
        h->addWidget(cmdOK);
        h->addWidget(cmdCancel);
        layout->addLayout(h);
    }
    DatePicker = new QCalendarWidget(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    // The popup flag makes the calendar a window of its own although the dialog is its parent, so
    // it needs no place in the layout and is positioned in screen coordinates.
    DatePicker->setWindowFlags(Qt::Popup);
    DatePicker->hide();

    // The codec choices of the (hidden) re-encoding group follow what the
    // installation can copy.
    const int version = bx::CGlobal::version();
    // Version 60 counts only from revision 11 on: 60 with revision 10 gives false, 60 with 11
    // gives true, and 61 or 70 gives true whatever the revision.
    const bool h264Copy = (version == 60 && bx::CGlobal::revision() > 10) || version > 60;
    optH264->setVisible(h264Copy);
    optMJPEG->setVisible(!h264Copy);
    optMPEG4->setVisible(!h264Copy);
    if (h264Copy)
        optH264->setChecked(true);
    cboDate1->setText(ShortDateText(QDate::currentDate()));
    cboDate2->setText(ShortDateText(QDate::currentDate()));

    // Watching one button of each pair is enough, since a change of either one toggles both. The
    // connections come after the initial setChecked calls, so the rules do not run on a half-built
    // dialog.
    connect(optScope[0], &QRadioButton::toggled, this, &frmDownloadProps::scopeRule);
    connect(optInterval[0], &QRadioButton::toggled, this, &frmDownloadProps::intervalRule);
    connect(cmdDate1, &QToolButton::clicked, this, [this] { toggleCalendar(1); });
    connect(cmdDate2, &QToolButton::clicked, this, [this] { toggleCalendar(2); });
    // One calendar serves both date boxes; calendarBox_, set when it was opened, says which of
    // them receives the date.
    connect(DatePicker, &QCalendarWidget::clicked, this, [this](const QDate& date) {
        (calendarBox_ == 1 ? cboDate1 : cboDate2)->setText(ShortDateText(date));
        DatePicker->hide();
    });
    connect(Cmd_Dir, &QPushButton::clicked, this, [this] {
        const QString chosen = gbl_BrowseFolder::BrowseForFolder(Txt_Dir->text(), this);
        // An empty answer leaves the folder already in the box untouched.
        if (!chosen.isEmpty())
            Txt_Dir->setText(chosen);
        Txt_Dir->setFocus();
    });
    connect(cmdOK, &QPushButton::clicked, this, &frmDownloadProps::ok);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        hide();
    });

    // Sets the first state by hand, as no toggle has been signalled yet. The whole scope is
    // checked at this point, so Frame3 is disabled and no query runs.
    scopeRule();
    ids_.clear();
    mrv::lang::mdl_ml::TranslateForm(this);
    // The default folder is the site's: another operator of the group
    // downloads into it too.
    const QString folder = recordsFolder();
    mrv::platform::makeSiteFolders(QFile::encodeName(folder).toStdString());
    Txt_Dir->setText(folder);
    // Stays true until ok() clears it, so a first showing closed in some other way than OK reads
    // as cancelled.
    cancel_ = true;
}

bool frmDownloadProps::Recode() const { return chkRecode->isChecked(); }
std::uint8_t frmDownloadProps::Stream() const { return optMPEG4->isChecked() ? 1 : 0; }
// The slider's 1 to 10 become 10 to 100; its starting value 5 gives 50.
std::uint8_t frmDownloadProps::Quality() const { return static_cast<std::uint8_t>(sldQuality->value() * 10); }
// A power of two that falls as the slider rises: position 4 gives 1, 3 gives 2, 2 gives 4 and 1
// gives 8.
std::uint8_t frmDownloadProps::RecScale() const { return static_cast<std::uint8_t>(1 << (4 - sldScale->value())); }

// Disabling Frame3 disables everything inside it. When it is enabled again the interval rule has
// to run, so that only the row in use becomes active.
void frmDownloadProps::scopeRule()
{
    const bool part = optScope[1]->isChecked();
    Frame3->setEnabled(part);
    if (part)
        intervalRule();
}

void frmDownloadProps::intervalRule()
{
    const bool dates = optInterval[0]->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cboDate1, cmdDate1, tpInitTime, cboDate2, cmdDate2, tpEndTime,
                                                      row0_[0], row0_[1]})
        w->setEnabled(dates);
    for (QWidget* w : std::initializer_list<QWidget*>{cboStartMarker, cboEndMarker, row1_[0], row1_[1]})
        w->setEnabled(!dates);
    // The scope test keeps the database from being queried while whole recordings are chosen. Each
    // pass that does refill the lists also drops an event picked earlier.
    if (!dates && optScope[1]->isChecked())
        FillEventLists();
}

void frmDownloadProps::toggleCalendar(int box)
{
    // A second request for the same box closes the calendar; one for the other box moves it there
    // instead.
    if (DatePicker->isVisible() && calendarBox_ == box) {
        DatePicker->hide();
        return;
    }
    QLineEdit* target = box == 1 ? cboDate1 : cboDate2;
    // Text that is no valid date leaves the calendar on the day it had.
    if (const QDate d = DateOfBox(target); d.isValid())
        DatePicker->setSelectedDate(d);
    calendarBox_ = box;
    DatePicker->move(target->mapToGlobal(QPoint(0, target->height() + 2)));
    DatePicker->show();
    DatePicker->setFocus();
}

// Finds the overall span of the listed recordings, then lists the events within it in local time.
// The span runs from the earliest start to the latest end, so an event in a gap between two
// recordings is listed too.
void frmDownloadProps::FillEventLists()
{
    if (ids_.isEmpty())
        return;
    cboStartMarker->clear();
    cboEndMarker->clear();
    eventTimes_.clear();
    // The ids come from the program's own list: numbers only.
    QString list;
    for (std::int32_t id : ids_)
        list += QString::number(id) + QLatin1Char(',');
    // Closes the list after the last comma: ids 3 and 7 give "3,7,-1".
    list += QStringLiteral("-1");

    namespace tz = bx::modTimeZones;
    double start = 0, end = 0, v = 0;
    // The sign of a stored date tells its clock: positive is local time, negative is UTC with the
    // size as the date. The two kinds are therefore queried apart and compared only once both are
    // local.
    if (oneValue("select min(abs(inittime)) from recs where id in (" + list + ") and inittime>0", v))
        start = v;
    if (oneValue("select min(abs(inittime)) from recs where id in (" + list + ") and inittime<0", v)) {
        const double local = tz::UTCToLocal(v);
        // A start of 0 means no local-time row was found. Without that test a converted date would
        // never be smaller and the start would stay 0; the end below needs no such test, as a real
        // date is above 0.
        if (start == 0 || local < start)
            start = local;
    }
    if (oneValue("select max(abs(endtime)) from recs where id in (" + list + ") and endtime>0", v))
        end = v;
    if (oneValue("select max(abs(endtime)) from recs where id in (" + list + ") and endtime<0", v)) {
        const double local = tz::UTCToLocal(v);
        if (local > end)
            end = local;
    }
    // Event dates carry the same sign rule, so the query needs the span in both clocks, each
    // compared with the events of its own kind.
    const double startUtc = tz::LocalToUTC(start), endUtc = tz::LocalToUTC(end);
    // Events of camera -1 match whatever the recording's camera. The join repeats an event for
    // every listed recording of its camera, and distinct folds those repeats. The loop below reads
    // the date as column 1 and the text as column 2, so the order of the select list matters.
    const QString sql = "select distinct(recs.camid),eventdate,txt from events,recs where (events.camid=recs.camid or "
                        "events.camid=-1) and ((eventdate>0 and abs(eventdate)>=" + bx::NumToSql(start) +
                        " and abs(eventdate)<=" + bx::NumToSql(end) + ") or (eventdate<0 and abs(eventdate)>=" +
                        bx::NumToSql(startUtc) + " and abs(eventdate)<=" + bx::NumToSql(endUtc) +
                        ")) and recs.id in (" + list + ")";
    cboStartMarker->addItem(QStringLiteral("<") + GetText(189) + QStringLiteral(">"));
    std::vector<std::pair<double, QString>> events;
    bx::C_Rcd rcd;
    // When the query cannot be opened the event list stays empty and both boxes hold just their
    // fixed entry.
    if (rcd.OpenRcd(bx::Sql(sql), session::Db(), 3) == 0) {
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const double date = rcd.Values(1).toDouble();
            const double local = date < 0 ? tz::UTCToLocal(-date) : date;
            // Ascending; an equal time keeps the order of arrival.
            const auto at = std::upper_bound(events.begin(), events.end(), local,
                                             [](double t, const auto& e) { return t < e.first; });
            events.insert(at, {local, rcd.Values(2).toString()});
        }
    }
    rcd.CloseRcd();
    for (const auto& [time, text] : events) {
        const QString line = GeneralDateTimeText(time) + QLatin1Char(' ') + text;
        cboStartMarker->addItem(line);
        cboEndMarker->addItem(line);
        // Pushed in step with the entries, which ok() relies on: eventTimes_[i] is entry i of the
        // end list and entry i + 1 of the start list.
        eventTimes_.push_back(time);
    }
    cboEndMarker->addItem(QStringLiteral("<") + GetText(213) + QStringLiteral(">"));
    // With nothing selected the index is -1, which ok() treats like the fixed entry: that bound
    // stays 0.
    cboStartMarker->setCurrentIndex(-1);
    cboEndMarker->setCurrentIndex(-1);
}

void frmDownloadProps::ok()
{
    path_ = Txt_Dir->text().trimmed().isEmpty() ? recordsFolder() : Txt_Dir->text();
    cancel_ = false;
    // Cleared first, so that a whole download, or an open side, does not keep a bound from an
    // earlier OK.
    startDate_ = endDate_ = 0;
    if (optScope[1]->isChecked()) {
        if (optInterval[0]->isChecked()) {
            startDate_ = bx::modTimeFuncs::DateToFileTime(
                oleOf(DateOfBox(cboDate1), tpInitTime->hours(), tpInitTime->minutes()), 0);
            endDate_ = bx::modTimeFuncs::DateToFileTime(
                oleOf(DateOfBox(cboDate2), tpEndTime->hours(), tpEndTime->minutes()), 0);
        } else {
            // The start list has its fixed first entry before the events,
            // the end list its fixed last entry after them.
            const int s = cboStartMarker->currentIndex();
            const int e = cboEndMarker->currentIndex();
            const int events = static_cast<int>(eventTimes_.size());
            // With three events the start list has entries 0 to 3: entry 0 leaves the bound at 0
            // and entry 2 takes eventTimes_[1].
            if (s > 0 && s - 1 < events)
                startDate_ = bx::modTimeFuncs::DateToFileTime(eventTimes_[static_cast<size_t>(s - 1)], 0);
            // With the same three events, entry 1 takes eventTimes_[1], while entry 3, the fixed
            // one, fails the test and leaves the end open.
            if (e >= 0 && e < events)
                endDate_ = bx::modTimeFuncs::DateToFileTime(eventTimes_[static_cast<size_t>(e)], 0);
        }
    }
    // Comes last because hiding a dialog ends a running exec(), after which the caller reads the
    // members.
    hide();
}

} // namespace mrv::player
