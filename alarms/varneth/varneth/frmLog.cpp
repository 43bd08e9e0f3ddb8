/*
 * Reads the fixed-size records of one file per day into a table and writes that table out as text.
 * The range lives in firstDay_ and lastDay_, which start as today; PickDay changes one of them and
 * calls LoadLog, which rebuilds the whole list. The calendar is shared by both date fields, with
 * calendarField_ remembering which one opened it. SaveList works from the table's cells and not
 * from the files, so it saves what the last load left there.
 */
#include "varneth/frmLog.h"

#include "varneth/AlarmLog.h"
#include "varneth/AlarmMessage.h"
#include "varneth/mdl_main.h"

#include "mrvlogin/MessageBoxes.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Text.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QSaveFile>
#include <QScreen>
#include <QTableWidget>

#include <cmath>
#include <cstring>

namespace mrv::varneth {
namespace {

constexpr int px(int twips) { return (twips + 7) / 15; }
constexpr int kGap = 5; // 75 twips

QString text(std::int32_t n) { return mdl_main::Text(n); }

// Single-byte text up to its first zero byte.
QString fieldText(const char* bytes, int size)
{
    // A text that fills its field has no zero byte, so the search is bounded by size and then all
    // of the field is taken: eight letters in an 8-byte field give all eight.
    const void* zero = std::memchr(bytes, 0, static_cast<std::size_t>(size));
    const int n = zero ? static_cast<int>(static_cast<const char*>(zero) - bytes) : size;
    return QString::fromStdString(mrv::platform::cp1252ToUtf8(std::string_view(bytes, static_cast<std::size_t>(n))));
}

double oleAt(const char* bytes)
{
    double v = 0;
    // Copied rather than read through a cast pointer, because the offsets in a record, such as
    // 101, are not aligned for a double.
    std::memcpy(&v, bytes, sizeof v);
    return v;
}

QString shortFormat() { return ShortDateFormat(); }
QString shortDate(const QDate& d) { return ShortDate(d); }

// Tries the list's own short format, then the locale's short and long ones, then ISO. The result
// is an invalid date when none fits, and callers have to test for that.
QDate parseDate(const QString& text)
{
    const QString t = text.trimmed();
    QDate d = QLocale().toDate(t, shortFormat());
    if (!d.isValid()) {
        // Two-digit years are this century's.
        d = QLocale().toDate(t, QLocale::ShortFormat);
        // Qt reads a two-digit year as 19xx, so "24" arrives as 1924 and becomes 2024.
        if (d.isValid() && d.year() < 2000)
            d = d.addYears(100);
    }
    if (!d.isValid())
        d = QLocale().toDate(t, QLocale::LongFormat);
    if (!d.isValid())
        d = QDate::fromString(t, Qt::ISODate);
    return d;
}

} // namespace

// Returns a reference to one function shared by the whole process; assigning to it replaces the
// dialog for every later save.
std::function<QString(QWidget*, const QString&, const QString&)>& frmLog::saveDialog()
{
    static std::function<QString(QWidget*, const QString&, const QString&)> dialog =
        [](QWidget* parent, const QString& title, const QString& name) {
            QFileDialog d(parent, title, name);
            d.setAcceptMode(QFileDialog::AcceptSave);
            // The list is saved as text: the suffix of the binary day logs
            // would pass it off as one.
            d.setDefaultSuffix(QStringLiteral("txt"));
            d.setNameFilters({QStringLiteral("*.txt"), QStringLiteral("*")});
            return d.exec() == QDialog::Accepted && !d.selectedFiles().isEmpty() ? d.selectedFiles().first() : QString();
        };
    return dialog;
}

frmLog::frmLog(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmLog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(text(59));
    auto* client = new QWidget(this);
    setCentralWidget(client);
    QMenu* file = menuBar()->addMenu(text(63));
    saveAs_ = file->addAction(text(64), this, &frmLog::mnu_saveas_Click);
    file->addSeparator();
    exit_ = file->addAction(text(65), this, &QWidget::close);

    frame1_ = new QGroupBox(text(60), client);
    QFont f(QStringLiteral("Microsoft Sans Serif"));
    f.setPointSizeF(8.25);
    frame1_->setFont(f);
    frame1_->setGeometry(px(120), 0, px(8800), px(840));
    picture1_ = new QWidget(frame1_);
    picture1_->setGeometry(px(120), px(240), px(8560), px(480));
    // Field 0 is the first day and field 1 the last. The second set sits 4200 twips, or 280
    // pixels, to the right of the first.
    for (int k = 0; k < 2; ++k) {
        label_[k] = new QLabel(text(k == 0 ? 62 : 61) + QLatin1Char(':'), picture1_);
        label_[k]->setGeometry(px(60 + 4200 * k), px(60), px(900), px(330));
        cmb_[k] = new DateField(picture1_);
        cmb_[k]->setObjectName(QStringLiteral("cmb%1").arg(k));
        cmb_[k]->setEditable(true);
        cmb_[k]->setGeometry(px(1000 + 4200 * k), px(30), px(2400), px(360));
        cmb_[k]->lineEdit()->installEventFilter(this);
        connect(cmb_[k], &DateField::dropDown, this, [this, k] { dropDown(k); });
    }
    // The column order here has to match the cells array in addRecord, and the count of five is
    // repeated there and in SaveList.
    lvw_ = new QTableWidget(0, 5, client);
    lvw_->setObjectName(QStringLiteral("Lvw"));
    lvw_->setHorizontalHeaderLabels(
        {text(6), text(5), text(83), text(84), text(68)});
    // The five columns share the list's width, so the user's column is never
    // beyond it.
    lvw_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    lvw_->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvw_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvw_->setShowGrid(true);
    lvw_->verticalHeader()->hide();
    mvw_ = new QCalendarWidget(client);
    mvw_->setObjectName(QStringLiteral("mvw"));
    mvw_->hide();
    mvw_->installEventFilter(this);
    connect(mvw_, &QCalendarWidget::clicked, this, [this](const QDate& d) { PickDay(calendarField_, d); });

    resize(px(9105), px(6540));
    if (QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Set before LoadLog, which takes the range from these members and not from the texts of the
    // fields.
    firstDay_ = lastDay_ = QDate::currentDate();
    for (DateField* c : cmb_)
        c->setEditText(shortDate(firstDay_));
    LoadLog();
    // The calendar covers the list when it shows.
    mvw_->raise();
}

frmLog::~frmLog() = default;

QString frmLog::GeneralDate(double ole) { return mrv::varneth::GeneralDate(ole); }

// Record layout: text in bytes 0 to 49, a number in byte 50, text in 51 to 100, two doubles at 101
// and 109, and text in 117 to 124. The record must therefore have at least 125 bytes; nothing here
// checks its size.
void frmLog::addRecord(const QByteArray& r)
{
    const char* b = r.constData();
    const int row = lvw_->rowCount();
    lvw_->insertRow(row);
    // Byte 50 is taken as unsigned, so a value of 200 shows as (200) and not as a negative number.
    const QString cells[5] = {
        fieldText(b, 50),
        QStringLiteral("(%1) ").arg(static_cast<unsigned char>(b[50])) + fieldText(b + 51, 50),
        GeneralDate(oleAt(b + 101)),
        GeneralDate(oleAt(b + 109)),
        fieldText(b + 117, 8),
    };
    for (int c = 0; c < 5; ++c)
        lvw_->setItem(row, c, new QTableWidgetItem(cells[c]));
}

void frmLog::LoadLog()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    lvw_->hide();
    lvw_->setRowCount(0);
    // A range that ends before it starts shrinks to its first day: from the 10th to the 3rd loads
    // the 10th alone.
    if (lastDay_ < firstDay_)
        lastDay_ = firstDay_;
    const QString logDir = QString::fromStdString(mrv::platform::InstallationFolder::logDir().string());
    QString failure;
    // Goes through the days in order, so rows follow the days and, within a day, the order in the
    // file. The first failure ends the loop.
    for (QDate day = firstDay_; day <= lastDay_ && failure.isEmpty(); day = day.addDays(1)) {
        const QString path = logDir + QLatin1Char('/') + day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".alm");
        // A day without a file is simply a day with no rows, not an error.
        if (!QFileInfo(path).isFile())
            continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            failure = QStringLiteral("%1: %2").arg(path, f.errorString());
            break;
        }
        // A last record the service is still writing is not shown.
        for (QByteArray r = f.read(kAlmRecord); r.size() == kAlmRecord; r = f.read(kAlmRecord))
            addRecord(r);
        // The read loop ends alike at the end of the file and on a read error; only the file's
        // error state tells them apart.
        if (f.error() != QFileDevice::NoError)
            failure = QStringLiteral("%1: %2").arg(path, f.errorString());
    }
    if (!failure.isEmpty()) {
        // Rows already read are dropped, so that part of a range is not taken for the whole of it.
        lvw_->setRowCount(0);
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), failure, QMessageBox::Ok);
    }
    QApplication::restoreOverrideCursor();
    lvw_->show();
}

void frmLog::dropDown(int k)
{
    // The calendar's click handler passes this index to PickDay, so it has to be set before the
    // calendar can be clicked.
    calendarField_ = k;
    // The calendar is a child of the central widget, so the field's lower left corner is converted
    // to that widget's coordinates.
    const QPoint below = cmb_[k]->mapTo(centralWidget(), QPoint(0, cmb_[k]->height()));
    mvw_->move(below);
    mvw_->adjustSize();
    const QDate d = parseDate(cmb_[k]->currentText());
    // Only moves the selection; the list is reloaded by a click on a day, not by this call.
    mvw_->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    mvw_->show();
    mvw_->raise();
    mvw_->setFocus();
}

void frmLog::PickDay(int k, const QDate& day)
{
    mvw_->hide();
    cmb_[k]->setEditText(shortDate(day));
    (k == 0 ? firstDay_ : lastDay_) = day;
    LoadLog();
}

// Rewrites the text in the short format, or as today when it cannot be read. The range and the
// list are left alone; those change through PickDay.
void frmLog::leaveField(int k)
{
    const QDate d = parseDate(cmb_[k]->currentText());
    cmb_[k]->setEditText(shortDate(d.isValid() ? d : QDate::currentDate()));
}

bool frmLog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut) {
        // Focus passing to a child widget of the calendar does not count as leaving it, so the
        // calendar stays open.
        if (watched == mvw_ && !mvw_->isAncestorOf(QApplication::focusWidget()))
            mvw_->hide();
        for (int k = 0; k < 2; ++k)
            if (watched == cmb_[k]->lineEdit())
                leaveField(k);
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmLog::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    QWidget* client = centralWidget();
    const int w = client->width(), h = client->height();
    // Keeps the left margin on the right as well: x is 8, so a client 607 wide gives a frame of
    // 591. The floor of 0 avoids negative sizes in a tiny window.
    frame1_->resize(std::max(0, w - 2 * frame1_->x()), frame1_->height());
    picture1_->resize(std::max(0, frame1_->width() - 2 * picture1_->x()),
                      std::max(0, frame1_->height() - 2 * picture1_->y()));
    const int top = frame1_->height() + kGap;
    // The list takes what remains below the frame. With a frame 56 high at y 0 and a gap of 5, it
    // starts at 61, and a client 400 high leaves it 339.
    lvw_->setGeometry(0, top, w, std::max(0, h - frame1_->y() - frame1_->height() - kGap));
}

bool frmLog::SaveList(const QString& file, QString* error) const
{
    QByteArray bytes;
    for (int row = 0; row < lvw_->rowCount(); ++row) {
        QString line;
        for (int c = 0; c < 5; ++c) {
            if (c > 0)
                line += QLatin1Char('\t');
            // A cell without an item adds no text, but its tab is already written, so each line
            // keeps its five columns.
            if (const QTableWidgetItem* item = lvw_->item(row, c))
                line += item->text();
        }
        bytes += QByteArray::fromStdString(mrv::platform::utf8ToCp1252(line.toStdString())) + "\r\n";
    }
    // Written aside and renamed over the file: it holds exactly these lines,
    // and a failed save leaves an older file as it was.
    QSaveFile out(file);
    // The site's mode for files of the suite, whatever the operator's umask.
    const bool opened = out.open(QIODevice::WriteOnly) &&
                        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                           QFileDevice::WriteGroup);
    // The order matters: commit runs only after every byte was accepted. On any earlier failure
    // the QSaveFile goes out of scope uncommitted and its temporary file is discarded.
    if (!opened || out.write(bytes) != bytes.size() || !out.commit()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(file, out.errorString());
        return false;
    }
    return true;
}

void frmLog::mnu_saveas_Click()
{
    // The suggested name has no suffix; the standard dialog adds .txt when the operator types
    // none. An empty result means cancelled.
    const QString file = saveDialog()(this, windowTitle(), QStringLiteral("AlarmLog"));
    if (file.isEmpty())
        return;
    QString error;
    if (!SaveList(file, &error))
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), error, QMessageBox::Ok);
}

} // namespace mrv::varneth
