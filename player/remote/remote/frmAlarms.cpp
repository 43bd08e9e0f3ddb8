/*
 * Fills a list of cameras and imports the alarm clips of the ticked ones on a worker thread.
 * startImport() settles the access passwords in the window's thread, then gives the worker its own
 * copies of the jobs and of the database's file name. The worker opens its own connection and
 * reports back through calls queued to the window, which set the row texts and finally run
 * importEnded(). An import counts as running for as long as worker_ is joinable, so importEnded()
 * has to join it before the window can close. cancel_ is atomic because both threads use it.
 */
#include "remote/frmAlarms.h"

#include "browser/RecordingRights.h"
#include "mrvclient/ListHelpers.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/C_DBConnection.h"
#include "records/UserPrivileges.h"

#include "CHawkridge.h"
#include "ModelBitmaps.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::player {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// The order must match the header labels and the texts given to each new row.
enum Column { ColName = 0, ColIp = 1, ColStatus = 2 };

QIcon modelIcon(const AlarmCamera& camera)
{
    mrv::hawkridge::CHawkridge model;
    model.setBrand(camera.brand.toUpper().toStdString());
    model.setModel(camera.model.toStdString());
    model.LoadProperties();
    // The bitmap's number is 2000 plus the model's icon number, so icon 7 is bitmap 2007. With no
    // bitmap, or one that does not load, the pixmap stays null and the row gets an empty icon.
    const std::string_view bmp = mrv::hawkridge::ModelBitmap(2000 + model.IconNumber());
    QPixmap pixmap;
    if (!bmp.empty())
        pixmap.loadFromData(reinterpret_cast<const uchar*>(bmp.data()), static_cast<uint>(bmp.size()), "BMP");
    // Pixels of pure magenta become transparent.
    if (!pixmap.isNull())
        pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 255)));
    return QIcon(pixmap);
}

} // namespace

frmAlarms::frmAlarms(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmAlarms"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("185"));
    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("183"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    lvwCameras = new QTreeWidget(this);
    lvwCameras->setObjectName(QStringLiteral("lvwCameras"));
    lvwCameras->setRootIsDecorated(false);
    lvwCameras->setHeaderLabels({QStringLiteral("144"), QStringLiteral("IP"), QStringLiteral("184")});
    cmdDownload = new QPushButton(QStringLiteral("321"), this);
    cmdDownload->setObjectName(QStringLiteral("cmdDownload"));
    cmdCancel = new QPushButton(QStringLiteral("302"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* keys = new QHBoxLayout;
    keys->addStretch();
    keys->addWidget(cmdDownload);
    keys->addWidget(cmdCancel);
    layout->addWidget(Label1);
    layout->addWidget(lvwCameras);
    layout->addLayout(keys);

    tmrClose = new QTimer(this);
    tmrClose->setSingleShot(true);
    tmrClose->setInterval(1000);
    connect(tmrClose, &QTimer::timeout, this, &QWidget::close);
    connect(cmdDownload, &QPushButton::clicked, this, &frmAlarms::startImport);
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        if (!Importing())
            close();
        else
            cancel_ = true; // seen before the next camera's requests
    });

    loadCameras();
    mrv::client::gbl_LVChkBoxes::SetCheckBoxes(lvwCameras, -1); // -1: boxes on
    lvwCameras->setColumnWidth(ColName, 193);
    lvwCameras->setColumnWidth(ColIp, 80);
    lvwCameras->setColumnWidth(ColStatus, 70);
    mrv::lang::mdl_ml::TranslateForm(this);
    resize(380, 300);
    // Over its owner, as a dialog opens, and on the owner's screen; a
    // window of its own would otherwise open at the screen's corner.
    if (parent) {
        QRect placed(QPoint(), size());
        placed.moveCenter(parent->window()->frameGeometry().center());
        if (const QScreen* screen = parent->window()->screen()) {
            const QRect area = screen->availableGeometry();
            // Keeps the window inside the usable area. With an area from 0 to 1919 and a width of
            // 380, an owner centred at 1900 would put the left edge at 1711; it is held at 1539.
            // The inner max matters on a screen smaller than the window, since std::clamp needs a
            // lower limit that is not above the upper one.
            placed.moveLeft(std::clamp(placed.left(), area.left(), std::max(area.left(), area.right() - placed.width())));
            placed.moveTop(std::clamp(placed.top(), area.top(), std::max(area.top(), area.bottom() - placed.height())));
        }
        move(placed.topLeft());
    }
}

frmAlarms::~frmAlarms()
{
    // The flag is read between cameras, so the join lasts until the camera in progress is
    // finished. Destroying a std::thread that is still joinable would end the program.
    cancel_ = true;
    if (worker_.joinable())
        worker_.join();
}

void frmAlarms::loadCameras()
{
    // Only the cameras whose recordings the user may see.
    for (const AlarmCamera& camera : ClipImporter::LoadCameras(session::Db())) {
        if (!rights::Allows(rights::objectMask(camera.code, mrv::brennix::modObjTypes::otCamera), rights::kListedB))
            continue;
        // cameras_ and the list grow together, so one index serves both; sorting or removing rows
        // in only one of them would pair ticks and results with the wrong camera.
        cameras_.push_back(camera);
        auto* item = new QTreeWidgetItem(lvwCameras, {camera.name, camera.address, QString()});
        item->setIcon(ColName, modelIcon(camera));
    }
}

mrv::login::PasswordWaits& frmAlarms::accessWaits()
{
    // A function static outlives the window, so closing and reopening it does not shorten a wait.
    static mrv::login::PasswordWaits waits;
    return waits;
}

void frmAlarms::setStatus(int row, const QString& text)
{
    if (QTreeWidgetItem* item = lvwCameras->topLevelItem(row))
        item->setText(ColStatus, text);
}

void frmAlarms::startImport()
{
    if (Importing())
        return;
    // Importing() stays false until the thread is started, and the password prompts below run
    // event loops of their own; the disabled key keeps a second import from starting meanwhile.
    cmdDownload->setEnabled(false);
    cancel_ = false;
    for (int i = 0; i < lvwCameras->topLevelItemCount(); ++i)
        setStatus(i, QString());

    // The access passwords are asked here, before any request goes out.
    std::vector<std::pair<int, AlarmCamera>> jobs;
    for (int i = 0; i < static_cast<int>(cameras_.size()); ++i) {
        if (mrv::client::gbl_LVChkBoxes::GetItemChecked(lvwCameras, i) == 0)
            continue;
        const AlarmCamera& camera = cameras_[static_cast<size_t>(i)];
        if (!camera.accessPassword.isEmpty() && !rights::IsRoot()) {
            const QString name = lvwCameras->topLevelItem(i)->text(ColName);
            // User and camera together, as in "anna", a tab and 12. Lower case makes "Anna" and
            // "ANNA" share one wait.
            const QString key = mrv::login::g_UserName.toLower() + QLatin1Char('\t') + QString::number(camera.code);
            const auto refuse = [&] {
                QString text = GetTextOrEnglish(1027);
                if (const auto wait = accessWaits().waitFor(key); wait.count() > 0)
                    text += QLatin1Char(' ') +
                            GetTextOrEnglish(5340).replace(QLatin1String("%1"), QString::number(wait.count()));
                mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok);
                cameraDone(i, ClipImporter::Outcome{});
            };
            // An answer before the wait is over is not taken: guessing goes
            // no faster than at the login.
            if (accessWaits().waitFor(key).count() > 0) {
                refuse();
                continue;
            }
            mrv::login::frmPassword prompt(this);
            prompt.setMsg(name);
            prompt.exec();
            if (prompt.Cancelled()) {
                refuse();
                continue;
            }
            if (!rights::SamePassword(prompt.Password(), camera.accessPassword)) {
                // Recorded before refuse() runs, so that its message can already name the wait
                // this answer has cost. A cancelled prompt is not recorded as a refusal.
                accessWaits().refused(key);
                mrv::userlog::gbl_funcs::WriteUserLog(5066, GetTextOrEnglish(144) + QLatin1Char('\t') + name);
                refuse();
                continue;
            }
            accessWaits().accepted(key);
        }
        jobs.emplace_back(i, camera);
    }

    QString file = session::Db().ADODBConnection()->file();
    if (file.isEmpty())
        file = mrv::brennix::SqlConnection::defaultFile();
    // The window outlives the thread (its destructor waits for it), and
    // what the thread posts is dropped with the window.
    worker_ = std::thread([this, jobs, file] {
        // Widgets may be touched only in the window's thread, so each report is queued to its
        // event loop. The calls run later, which is why they hold copies of row, clip and outcome.
        const auto post = [this](auto f) { QMetaObject::invokeMethod(this, std::move(f), Qt::QueuedConnection); };
        mrv::brennix::C_DBConnection db;
        QString error;
        if (db.ADODBConnection()->open(file, &error)) {
            ClipImporter importer(db);
            importer.onNewRecording = [&] { post([this] { emit NewRecordings(); }); };
            for (const auto& [row, camera] : jobs) {
                if (cancel_)
                    break;
                post([this, row = row] { setStatus(row, GetTextOrEnglish(29170)); });
                importer.onClip = [&, row = row](int clip) {
                    post([this, row, clip] { setStatus(row, GetTextOrEnglish(29172).arg(clip)); });
                };
                const ClipImporter::Outcome outcome = importer.ImportCamera(camera);
                post([this, row = row, outcome] { cameraDone(row, outcome); });
                // An aborted outcome ends the whole run; a camera that merely failed does not, and
                // the next one follows.
                if (outcome.aborted)
                    break;
            }
            db.CloseDB();
        }
        // Posted last and also when the database did not open, since importEnded() is what joins
        // the thread and enables the key again.
        post([this] { importEnded(); });
    });
}

void frmAlarms::cameraDone(int row, const ClipImporter::Outcome& outcome)
{
    if (mrv::client::gbl_LVChkBoxes::GetItemChecked(lvwCameras, row) == 0)
        return;
    if (outcome.failed) {
        setStatus(row, GetTextOrEnglish(29173));
        return;
    }
    setStatus(row, GetTextOrEnglish(29171).arg(outcome.clips));
    mrv::userlog::gbl_funcs::WriteUserLog(5000, cameras_[static_cast<size_t>(row)].address);
}

void frmAlarms::importEnded()
{
    // The worker has nothing left to do after posting this call, so the join is short. Without it
    // Importing() would stay true and closeEvent() would refuse both ways of closing below.
    if (worker_.joinable())
        worker_.join();
    cmdDownload->setEnabled(true);
    emit ImportFinished();
    if (cancel_)
        close();
    else
        tmrClose->start();
}

void frmAlarms::closeEvent(QCloseEvent* event)
{
    if (Importing()) {
        event->ignore();
        return;
    }
    // Emitted only once the closing is certain; a refused attempt during an import sends nothing.
    // Accepting also deletes the window, through WA_DeleteOnClose.
    emit CloseQuery();
    event->accept();
}

} // namespace mrv::player
