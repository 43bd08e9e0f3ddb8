#include "ombrisk/frmSearch.h"

#include "ombrisk/LogItems.h"
#include "ombrisk/frmLog.h"
#include "ombrisk/mdl_main.h"

#include "SupItem.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/TimePicker.h"
#include "mrvwindows/IconTable.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace mrv::ombrisk {
namespace {

using mrv::lang::mdl_ml::GetText;

// Find with nothing ticked would list nothing: the panel says why instead.
constexpr std::int32_t kTickSomethingText = 6230;

} // namespace

QString frmSearch::dateFormat()
{
    QString f = QLocale().dateFormat(QLocale::ShortFormat);
    if (!f.contains(QLatin1String("yyyy")))
        f.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return f;
}

frmSearch::frmSearch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmSearch"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* outer = new QVBoxLayout(this);
    // The server choice of a many-server console: never shown here.
    fraServers = new QWidget(this);
    fraServers->setObjectName(QStringLiteral("fraServers"));
    fraServers->hide();
    fraCriteria = new QWidget(this);
    fraCriteria->setObjectName(QStringLiteral("fraCriteria"));
    outer->addWidget(fraCriteria);
    outer->addStretch(1);
    auto* grid = new QGridLayout(fraCriteria);
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("567:"), fraCriteria), row++, 0, 1, 3);
    static const char* monitors[] = {"577", "575", "574", "576", "591", "592"};
    for (int i = 0; i < 7; ++i) {
        chkProc[i] = new QCheckBox(i < 6 ? QString::fromLatin1(monitors[i]) : QStringLiteral("700"), fraCriteria);
        chkProc[i]->setObjectName(QStringLiteral("chkProc%1").arg(i));
        chkProc[i]->setChecked(true);
        chkProc[i]->setProperty("tag", QString::number(i));
        grid->addWidget(chkProc[i], row++, 0, 1, 3);
    }
    grid->addWidget(new QLabel(QStringLiteral("204:"), fraCriteria), row++, 0, 1, 3);
    static const char* types[] = {"228", "554", "706"};
    for (int i = 0; i < 3; ++i) {
        chkType[i] = new QCheckBox(QString::fromLatin1(types[i]), fraCriteria);
        chkType[i]->setObjectName(QStringLiteral("chkType%1").arg(i));
        chkType[i]->setChecked(true);
        chkType[i]->setProperty("tag", QString::number(i));
        grid->addWidget(chkType[i], row++, 0, 1, 3);
    }
    chkInterval = new QCheckBox(QStringLiteral("212"), fraCriteria);
    chkInterval->setObjectName(QStringLiteral("chkInterval"));
    grid->addWidget(chkInterval, row++, 0, 1, 3);
    const auto dateBox = [&](QLineEdit*& box, QToolButton*& drop, const char* name, QLabel* label, int n,
                             mrv::player::TimePicker*& time, const char* timeName) {
        label->setObjectName(QString::fromLatin1(n == 1 ? "lblInitTime" : "lblEndTime"));
        grid->addWidget(label, row++, 0, 1, 3);
        box = new QLineEdit(fraCriteria);
        box->setObjectName(QString::fromLatin1(name));
        box->setReadOnly(true); // dates come from the calendar only
        box->setEnabled(false);
        drop = new QToolButton(fraCriteria);
        drop->setObjectName(QStringLiteral("dropDate%1").arg(n));
        drop->setArrowType(Qt::DownArrow);
        drop->setEnabled(false);
        time = new mrv::player::TimePicker(fraCriteria);
        time->setObjectName(QString::fromLatin1(timeName));
        time->setEnabled(false);
        grid->addWidget(box, row, 0);
        grid->addWidget(drop, row, 1);
        grid->addWidget(time, row++, 2);
        connect(drop, &QToolButton::clicked, this, [this, n] { DropDown(n); });
    };
    lblInitTime = new QLabel(QStringLiteral("189"), fraCriteria);
    dateBox(cboDate1, dropDate1, "cboDate1", lblInitTime, 1, tpInitTime, "tpInitTime");
    lblEndTime = new QLabel(QStringLiteral("213"), fraCriteria);
    dateBox(cboDate2, dropDate2, "cboDate2", lblEndTime, 2, tpEndTime, "tpEndTime");
    lblInitTime->setEnabled(false);
    lblEndTime->setEnabled(false);
    tpEndTime->setTime(QStringLiteral("23:59"));

    picFind = new QWidget(fraCriteria);
    picFind->setObjectName(QStringLiteral("picFind"));
    auto* findRow = new QHBoxLayout(picFind);
    imgFind = new QToolButton(picFind);
    imgFind->setObjectName(QStringLiteral("imgFind"));
    imgFind->setIcon(mrv::windows::IconTable::icon(QStringLiteral("find")));
    imgFind->setAutoRaise(true);
    lblFind = new QLabel(QStringLiteral("322"), picFind);
    lblFind->setObjectName(QStringLiteral("lblFind"));
    findRow->addWidget(imgFind);
    findRow->addWidget(lblFind, 1);
    picFind->installEventFilter(this);
    lblFind->installEventFilter(this);
    grid->addWidget(picFind, row++, 0, 1, 3);
    connect(imgFind, &QToolButton::clicked, this, &frmSearch::Find);
    connect(chkInterval, &QCheckBox::clicked, this, &frmSearch::IntervalClick);

    // Not a pop-up: one of those closes at any click elsewhere and swallows
    // that click, so a second press of the same drop-down would open it again
    // and a press of the other box's drop-down would be lost. It lies over
    // the viewer instead (see DropDown) and closes only by a chosen day, its
    // box's drop-down pressed again or Escape.
    DatePicker = new QCalendarWidget(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    DatePicker->setAutoFillBackground(true);
    m_calendar = DatePicker;
    DatePicker->hide();
    DatePicker->installEventFilter(this);
    connect(DatePicker, &QCalendarWidget::clicked, this, &frmSearch::CalendarClick);
    connect(DatePicker, &QCalendarWidget::activated, this, &frmSearch::CalendarClick);

    mrv::lang::mdl_ml::TranslateForm(this);
}

frmSearch::~frmSearch()
{
    // The calendar may lie on the viewer's window, not on the panel.
    if (m_calendar && m_calendar->parentWidget() != this)
        delete m_calendar.data();
    emit Unload();
}

bool frmSearch::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == picFind || watched == lblFind) && event->type() == QEvent::MouseButtonRelease) {
        Find();
        return true;
    }
    if (watched == DatePicker && event->type() == QEvent::Hide)
        m_calendarBox = 0;
    if (watched == DatePicker && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        DatePicker->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void frmSearch::IntervalClick()
{
    const bool on = chkInterval->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{cboDate1, cboDate2, dropDate1, dropDate2, tpInitTime, tpEndTime,
                                                      lblInitTime, lblEndTime})
        w->setEnabled(on);
    const QString today = QLocale().toString(QDate::currentDate(), dateFormat());
    for (QLineEdit* box : {cboDate1, cboDate2})
        if (box->text().isEmpty())
            box->setText(today);
}

void frmSearch::DropDown(int box)
{
    if (DatePicker->isVisible() && m_calendarBox == box) {
        DatePicker->hide();
        return;
    }
    QLineEdit* edit = box == 1 ? cboDate1 : cboDate2;
    const QDate shown = QLocale().toDate(edit->text(), dateFormat());
    if (shown.isValid())
        DatePicker->setSelectedDate(shown);
    // The panel is narrower than a month: the calendar lies on the panel's
    // window, its bottom on the box's top, its left on the box's left.
    QWidget* host = window();
    if (DatePicker->parentWidget() != host)
        DatePicker->setParent(host);
    DatePicker->adjustSize();
    const QPoint topLeft = edit->mapTo(host, QPoint(0, 0));
    DatePicker->move(topLeft.x(), std::max(0, topLeft.y() - DatePicker->height()));
    DatePicker->show();
    DatePicker->raise();
    m_calendarBox = box;
    DatePicker->setFocus();
}

void frmSearch::CalendarClick(const QDate& day)
{
    if (m_calendarBox == 1 || m_calendarBox == 2)
        (m_calendarBox == 1 ? cboDate1 : cboDate2)->setText(QLocale().toString(day, dateFormat()));
    DatePicker->hide();
}

void frmSearch::Find()
{
    if (!m_parent)
        return;
    QString procs, types, description;
    QStringList procNames, typeNames;
    for (QCheckBox* box : chkProc)
        if (box->isChecked()) {
            procs += box->property("tag").toString() + QLatin1Char('#');
            procNames << box->text();
        }
    for (QCheckBox* box : chkType)
        if (box->isChecked()) {
            types += box->property("tag").toString() + QLatin1Char('#');
            typeNames << box->text();
        }
    if (procs.isEmpty() || types.isEmpty()) {
        mrv::login::MsgError(this, m_parent->windowTitle(), mrv::lang::mdl_ml::GetTextOrEnglish(kTickSomethingText));
        return;
    }
    description = QLatin1Char(' ') + GetText(567) + procNames.join(QLatin1Char(','));
    description += QLatin1Char(' ') + GetText(204) + typeNames.join(QLatin1Char(','));
    double init = 0, end = 0;
    if (chkInterval->isChecked()) {
        const QDate d1 = QLocale().toDate(cboDate1->text(), dateFormat());
        const QDate d2 = QLocale().toDate(cboDate2->text(), dateFormat());
        if (!d1.isValid() || !d2.isValid())
            return;
        init = mrv::supervision::DateTimeToOleDate(QDateTime(d1, QTime(tpInitTime->hours(), tpInitTime->minutes())));
        end = mrv::supervision::DateTimeToOleDate(QDateTime(d2, QTime(tpEndTime->hours(), tpEndTime->minutes())));
        description += QLatin1Char(' ') + GetText(220) + QLatin1Char(' ') + GetText(236) + QLatin1Char(':') +
                       cboDate1->text() + QLatin1Char(' ') + GetText(237) + QLatin1Char(':') + cboDate2->text();
    }
    m_parent->ProcSearch = procs;
    m_parent->TypeSearch = types;
    // With the interval off the list is today's again, not the last interval's.
    m_parent->InitTimeSearch = init;
    m_parent->EndTimeSearch = end;
    m_parent->RefreshMessages();
    mdl_main::WriteUserLog(5119, description);
}

} // namespace mrv::ombrisk
