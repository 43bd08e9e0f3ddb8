#include "usrlog/frmExportLog.h"

#include "channel/RemoteChannel.h"
#include "database/DateValue.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogFile.h"
#include "mrvuserlog/UserLogWriter.h"

#include "mrv/platform/LogText.h"

#include <QApplication>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>

namespace mrv::usrlog {

using mrv::lang::mdl_ml::GetText;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(QDate::currentDate(), parent);
    picker->setObjectName(QLatin1String(name));
    picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

QString shortDate(const QDate& date) { return QLocale::system().toString(date, QLocale::ShortFormat); }

} // namespace

frmExportLog::frmExportLog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmExportLog"));
    setWindowTitle(QStringLiteral("20020"));
    DTPicker1 = datePicker(this, "DTPicker1");
    DTPicker2 = datePicker(this, "DTPicker2");
    Cmd_end = new QPushButton(QStringLiteral("301"), this);
    Cmd_end->setObjectName(QStringLiteral("Cmd_end"));
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("236"), this), 0, 0);
    grid->addWidget(DTPicker1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("237"), this), 1, 0);
    grid->addWidget(DTPicker2, 1, 1);
    grid->addWidget(Cmd_end, 0, 2);
    grid->addWidget(Cmd_cancel, 1, 2);
    connect(Cmd_end, &QPushButton::clicked, this, [this] { Cmd_end_Click(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, [this] { close(); });
    mrv::lang::mdl_ml::TranslateForm(this);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

QString frmExportLog::chooseFile()
{
    if (chooser_)
        return chooser_();
    // The overwrite question is the dialog's own (text 798).
    return QFileDialog::getSaveFileName(this, windowTitle(), QString(),
                                        GetTextOrEnglish(20021) + QStringLiteral(" (*.log)"), nullptr,
                                        QFileDialog::DontConfirmOverwrite);
}

QString frmExportLog::ExportLine(const mrv::userlog::UserLogEntry& entry)
{
    if (entry.legacy())
        return QString();
    // Entries written before control characters were escaped may hold a
    // line break: shown as an escape, it never starts a line of its own.
    QStringList fields = entry.fields();
    for (QString& field : fields)
        field = QString::fromStdString(mrv::platform::escapeControls(field.toStdString()));
    // Text numbers: those given to WriteUserLog (the event numbers the programs write)
    QString line = mrv::brennix::fromDayNumber(entry.time).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")) +
                   QLatin1Char('\t') + fields.value(1).leftJustified(10, QLatin1Char(' '), true) + QLatin1Char('\t') +
                   fields.value(0).leftJustified(30, QLatin1Char(' '), true) + QLatin1Char('\t') +
                   GetText(entry.eventId());
    for (qsizetype k = 2; k < fields.size(); ++k)
        line.replace(QLatin1Char('%') + QString::number(k - 1), fields[k]);
    return line;
}

std::int16_t frmExportLog::ExportLog()
{
    const QString path = chooseFile();
    if (path.isEmpty()) {
        mrv::login::MsgError(this, windowTitle(), GetTextOrEnglish(20022));
        return -1;
    }
    if (QFile::exists(path)) {
        if (!mrv::login::MsgYesNo(this, windowTitle(), GetText(798)))
            return -1;
        QFile::remove(path);
    }
    file_ = path;
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        mrv::login::MsgError(this, windowTitle(), GetTextOrEnglish(20023).arg(path, out.errorString()));
        return -1;
    }
    QList<mrv::userlog::UserLogEntry> entries;
    QString error;
    const bool read = mrv::userlog::ReadRange(mrv::userlog::RangeOf(DTPicker1->date(), DTPicker2->date()), entries, &error);
    bool written = true;
    for (const auto& entry : entries) {
        const QString line = ExportLine(entry);
        if (!line.isEmpty() && out.write(mrv::brennix::toAnsi(line) + "\r\n") < 0) {
            written = false;
            break;
        }
    }
    if (!out.flush())
        written = false;
    if (!read || !written) {
        mrv::login::MsgError(this, windowTitle(), written ? error : out.errorString());
        return -1;
    }
    return 0;
}

void frmExportLog::RemoveRange()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const bool ok = mrv::userlog::RemoveRange(mrv::userlog::RangeOf(DTPicker1->date(), DTPicker2->date()), &error);
    QApplication::restoreOverrideCursor();
    if (!ok)
        mrv::login::MsgError(this, windowTitle(), error);
}

void frmExportLog::Cmd_end_Click()
{
    const QDate start = DTPicker1->date();
    const QDate end = DTPicker2->date();
    const std::int16_t result = ExportLog();
    mrv::userlog::gbl_funcs::OpenUserLog();
    close();
    if (result != 0)
        return;
    if (mrv::login::MsgYesNo(this, windowTitle(), GetText(5335)))
        RemoveRange();
    mrv::userlog::gbl_funcs::WriteUserLog(5099, shortDate(start) + QLatin1Char('\t') + shortDate(end) +
                                                    QLatin1Char('\t') + file_);
}

} // namespace mrv::usrlog
