#include "settings/Handheld.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "database/C_DBConnection.h"

#include "mrv/platform/Registry.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>

namespace mrv::client::settings {

using mrv::lang::mdl_ml::GetText;

std::int32_t FolderHandheld::CEGetAppPath(QString* folder)
{
    const auto value = mrv::platform::Registry().readString(mrv::platform::kSuiteKey, kRegistryValue);
    if (!value || value->empty())
        return -2;
    *folder = QString::fromStdString(*value);
    return QFileInfo(*folder).isDir() ? 0 : -1;
}

std::int32_t FolderHandheld::CEPathProps(const QString& folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable() ? 2 : -1;
}

void FolderHandheld::CEDeleteFile(const QString& file) { QFile::remove(file); }

const QStringList& HandheldTables()
{
    static const QStringList tables{"ref", "refm", "refactvs", "refpos", "vr", "vrcam"};
    return tables;
}

namespace {

// A name of the source's own schema, quoted for SQL text.
QString quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"'); }

bool copyTables(QSqlDatabase& source, QSqlDatabase& target, QString* error, QStringList* copied)
{
    QSqlQuery schema(source);
    if (!schema.exec(QStringLiteral("select name, sql from sqlite_master where type='table'"))) {
        *error = schema.lastError().text();
        return false;
    }
    QHash<QString, QString> create;
    while (schema.next())
        create.insert(schema.value(0).toString().toLower(), schema.value(1).toString());
    if (!target.transaction()) {
        *error = target.lastError().text();
        return false;
    }
    for (const QString& table : HandheldTables()) {
        if (!create.contains(table))
            continue;
        QSqlQuery make(target);
        // The source's own statement: its NOCASE collations are SQLite's
        // built-in one, so any SQLite tool reads the file.
        if (!make.exec(create.value(table))) {
            *error = QStringLiteral("%1: %2").arg(table, make.lastError().text());
            return false;
        }
        QSqlQuery rows(source);
        rows.setForwardOnly(true);
        if (!rows.exec(QStringLiteral("select * from %1").arg(quoted(table)))) {
            *error = QStringLiteral("%1: %2").arg(table, rows.lastError().text());
            return false;
        }
        const int columns = rows.record().count();
        QStringList names;
        for (int i = 0; i < columns; ++i)
            names << quoted(rows.record().fieldName(i));
        QSqlQuery insert(target);
        if (!insert.prepare(QStringLiteral("insert into %1 (%2) values (%3)")
                                .arg(quoted(table), names.join(QLatin1Char(',')),
                                     QStringList(QList<QString>(columns, QStringLiteral("?"))).join(QLatin1Char(','))))) {
            *error = QStringLiteral("%1: %2").arg(table, insert.lastError().text());
            return false;
        }
        while (rows.next()) {
            for (int i = 0; i < columns; ++i)
                insert.bindValue(i, rows.value(i));
            if (!insert.exec()) {
                *error = QStringLiteral("%1: %2").arg(table, insert.lastError().text());
                return false;
            }
        }
        *copied << table;
    }
    if (!target.commit()) {
        *error = target.lastError().text();
        return false;
    }
    return true;
}

} // namespace

std::int32_t ExportToHandheld(mrv::brennix::C_DBConnection& db, const QString& folder, QString* error, QStringList* tables)
{
    QString why;
    QStringList copied;
    const QString final = QDir(folder).filePath(QStringLiteral("vureda.cdb"));
    QTemporaryFile temp(QDir(folder).filePath(QStringLiteral("vureda.cdb.XXXXXX")));
    bool ok = temp.open();
    if (!ok)
        why = QStringLiteral("%1: %2").arg(folder, temp.errorString());
    const QString tempName = temp.fileName();
    temp.close();
    if (ok) {
        const QString connection = QStringLiteral("handheld-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
        {
            QSqlDatabase target = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            target.setDatabaseName(tempName);
            QSqlDatabase source = db.ADODBConnection()->database();
            ok = target.open();
            if (!ok)
                why = target.lastError().text();
            else
                ok = copyTables(source, target, &why, &copied);
            target.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
    if (ok) {
        // The old copy goes only once the new one is complete.
        QFile::remove(final);
        ok = QFile::rename(tempName, final);
        if (!ok)
            why = QStringLiteral("cannot rename the new copy to %1").arg(final);
    }
    if (!ok) {
        QFile::remove(tempName);
        if (error)
            *error = why;
        return -1;
    }
    temp.setAutoRemove(false);
    if (tables)
        *tables = copied;
    return 0;
}

frmPDASync::frmPDASync(mrv::brennix::C_DBConnection& db, QWidget* owner, std::unique_ptr<HandheldLink> link)
    : QDialog(owner), db_(db), link_(std::move(link))
{
    setObjectName(QStringLiteral("frmPDASync"));
    setWindowTitle(QStringLiteral("PDA"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    lblProgress = new QLabel(this);
    pbPDA = new QProgressBar(this);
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
        started_ = true;
        QTimer::singleShot(1, this, &frmPDASync::DoProcess);
    }
}

bool frmPDASync::pause(int step)
{
    QCoreApplication::processEvents();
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
    try {
        lblProgress->setText(GetText(373));
        pbPDA->setValue(1);
        pause(1);
        QString folder;
        const std::int32_t found = link_->CEGetAppPath(&folder);
        if (found == -2)
            return finish(384);
        if (found == -1)
            return finish(374);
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
        pause(5);
        finish(380, true);
    } catch (const std::exception& e) {
        // Never the success message for a failure.
        finish(6411, false, QString::fromUtf8(e.what()));
    }
}

} // namespace mrv::client::settings
