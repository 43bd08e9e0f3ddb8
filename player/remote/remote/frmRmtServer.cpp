#include "remote/frmRmtServer.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"

#include "camera/RecordValues.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "database/Sql.h"
#include "security/Security.h"

#include "mrv/platform/Text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::player {

namespace bx = mrv::brennix;
using mrv::lang::mdl_ml::GetText;

namespace {

constexpr int kPasswordRole = Qt::UserRole;
// A stored password: this prefix, then the Base64 of its scrambled bytes.
// A value without it was saved in the clear by an older player and is the
// password itself; saving the entry again protects it.
const QString kProtected = QStringLiteral("scr:");
constexpr std::uint8_t kTable = 3;

QLineEdit* field(const char* name, QWidget* parent)
{
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    return f;
}

QLabel* label(const char* name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// A whole number written in the text (blanks around it allowed).
bool wholeNumber(const QString& text, std::int32_t& out)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (ok)
        out = v;
    return ok;
}

// A port the publishing service can listen on: 1 to 65535.
bool portNumber(const QString& text, std::int32_t& out)
{
    std::int32_t v = 0;
    if (!wholeNumber(text, v) || v < 1 || v > 65535)
        return false;
    out = v;
    return true;
}

} // namespace

QString frmRmtServer::ProtectPassword(const QString& password)
{
    if (password.isEmpty())
        return {};
    bool lossless = true;
    const std::string ansi = mrv::platform::utf8ToCp1252(password.toStdString(), &lossless);
    if (!lossless)
        return {};
    const QByteArray scrambled = bx::Security::scrambleBytes(QByteArray::fromStdString(ansi), false, kTable);
    return kProtected + QString::fromLatin1(scrambled.toBase64());
}

QString frmRmtServer::UnprotectPassword(const QString& stored)
{
    if (!stored.startsWith(kProtected))
        return stored;
    QByteArray clear =
        bx::Security::scrambleBytes(QByteArray::fromBase64(stored.mid(kProtected.size()).toLatin1()), true, kTable);
    // The last block of three is padded with NULs.
    while (clear.endsWith('\0'))
        clear.chop(1);
    return QString::fromStdString(mrv::platform::cp1252ToUtf8(clear.toStdString()));
}

frmRmtServer::frmRmtServer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRmtServer"));
    setWindowTitle(QStringLiteral("2022"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    Label3 = label("Label3", QStringLiteral("2023"), this);
    Command1 = new QPushButton(this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setIcon(QIcon::fromTheme(QStringLiteral("edit-delete")));
    Command1->setFlat(true);
    auto* heading = new QHBoxLayout;
    heading->addWidget(Label3, 1);
    heading->addWidget(Command1);
    layout->addLayout(heading);
    LvwServers = new QTreeWidget(this);
    LvwServers->setObjectName(QStringLiteral("LvwServers"));
    LvwServers->setRootIsDecorated(false);
    LvwServers->setHeaderLabels({QStringLiteral("341"), QStringLiteral("102"), QStringLiteral("Port")});
    LvwServers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LvwServers->setSelectionBehavior(QAbstractItemView::SelectRows);
    LvwServers->setColumnWidth(1, 110);
    LvwServers->setColumnWidth(2, 50);
    // The port column keeps its width; the name column takes the room.
    LvwServers->header()->setStretchLastSection(false);
    layout->addWidget(LvwServers, 1);

    Frame1 = new QGroupBox(QStringLiteral("109"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    TxtNm = field("TxtNm", Frame1);
    txtUrl = field("txtUrl", Frame1);
    txtPortSvc = field("txtPortSvc", Frame1);
    // The site's publishing port, where its services listen.
    txtPortSvc->setText(sitePort());
    txtPortSvc->setAlignment(Qt::AlignRight);
    txtPortSvc->setMaxLength(5);
    TxtPwd = field("TxtPwd", Frame1);
    // No length limit: the servers' passwords may be longer than eight.
    TxtPwd->setEchoMode(QLineEdit::Password);
    auto* grid = new QGridLayout(Frame1);
    grid->addWidget(label("Label4", QStringLiteral("114:"), Frame1), 0, 0);
    grid->addWidget(TxtNm, 0, 1);
    grid->addWidget(label("Label1", QStringLiteral("102:"), Frame1), 1, 0);
    grid->addWidget(txtUrl, 1, 1);
    grid->addWidget(label("Label5", QStringLiteral("103:"), Frame1), 2, 0);
    grid->addWidget(txtPortSvc, 2, 1);
    grid->addWidget(label("Label2", QStringLiteral("105:"), Frame1), 3, 0);
    grid->addWidget(TxtPwd, 3, 1);
    layout->addWidget(Frame1);

    cmdAccept = new QPushButton(QStringLiteral("301"), this);
    cmdAccept->setObjectName(QStringLiteral("cmdAccept"));
    cmdAccept->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("302"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    auto* keys = new QHBoxLayout;
    keys->addStretch();
    keys->addWidget(cmdAccept);
    keys->addWidget(cmdCancel);
    layout->addLayout(keys);

    connect(cmdAccept, &QPushButton::clicked, this, &frmRmtServer::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &frmRmtServer::reject);
    connect(LvwServers, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) { takeSelected(item); });
    connect(Command1, &QPushButton::clicked, this, &frmRmtServer::deleteSelected);

    load();
    mrv::lang::mdl_ml::TranslateForm(this);
    // 5475 x 6045 twips at 15 twips a pixel.
    setFixedSize(365, 403);
}

QString frmRmtServer::sitePort() { return bx::SitePort(session::Db(), QStringLiteral("PUBPORT"), kDefaultPort); }

void frmRmtServer::load()
{
    bx::C_Rcd rcd;
    if (rcd.OpenRcd(bx::Sql("select server,url,pwd,port from rmtsrvrs "), session::Db(), 3) != 0) {
        rcd.CloseRcd();
        return;
    }
    if (!rcd.RECEOF())
        LvwServers->clear();
    for (; !rcd.RECEOF(); rcd.MoveNext()) {
        const QVariant port = rcd.Values(3);
        auto* item = new QTreeWidgetItem(LvwServers, {rcd.Values(0).toString(), rcd.Values(1).toString(),
                                                      port.isNull() ? sitePort() : port.toString()});
        item->setData(0, kPasswordRole, UnprotectPassword(rcd.Values(2).toString()));
    }
    rcd.CloseRcd();
}

void frmRmtServer::reject()
{
    host_.clear();
    password_.clear();
    QDialog::reject();
}

void frmRmtServer::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    fitColumns();
}

void frmRmtServer::fitColumns()
{
    // The name column takes what the address and port columns leave of the
    // list, less a border and a scroll bar, so all three show whole.
    const int width = LvwServers->width() - LvwServers->columnWidth(1) - LvwServers->columnWidth(2) - 18;
    LvwServers->setColumnWidth(0, std::max(7, width));
}

void frmRmtServer::takeSelected(QTreeWidgetItem* item)
{
    if (!item)
        return;
    TxtNm->setText(item->text(0));
    txtUrl->setText(item->text(1));
    txtPortSvc->setText(item->text(2));
    TxtPwd->setText(item->data(0, kPasswordRole).toString());
}

void frmRmtServer::deleteSelected()
{
    if (LvwServers->selectedItems().isEmpty())
        return;
    if (mrv::login::messageBoxes().show(this, QMessageBox::Question, windowTitle(), GetText(1008),
                                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    for (int i = 0; i < LvwServers->topLevelItemCount();) {
        QTreeWidgetItem* item = LvwServers->topLevelItem(i);
        if (!item->isSelected()) {
            ++i;
            continue;
        }
        if (session::Db().Execute(bx::Sql("delete from rmtsrvrs where server=?") << item->text(0)) != 0)
            return;
        delete item;
    }
}

void frmRmtServer::accept()
{
    QTreeWidgetItem* selected = LvwServers->currentItem();
    if (selected && !selected->isSelected())
        selected = nullptr;
    std::int32_t port = 0;
    if (!txtUrl->text().isEmpty()) {
        if (!portNumber(txtPortSvc->text(), port)) {
            mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                            mrv::lang::mdl_ml::GetTextOrEnglish(29174), QMessageBox::Ok);
            txtPortSvc->setFocus();
            return;
        }
        host_ = txtUrl->text();
        password_ = TxtPwd->text();
        port_ = port;
    } else if (!selected) {
        host_.clear();
        password_.clear();
        port_ = 0;
    } else {
        host_ = selected->text(1);
        password_ = selected->data(0, kPasswordRole).toString();
        wholeNumber(selected->text(2), port_);
    }
    if (UpdateData())
        done(QDialog::Accepted);
}

bool frmRmtServer::UpdateData()
{
    if (txtUrl->text().isEmpty())
        return true;
    const auto save = mrv::login::messageBoxes().show(this, QMessageBox::Question, windowTitle(), GetText(2024),
                                                      QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (save != QMessageBox::Yes)
        return true;
    const bool withPassword = mrv::login::messageBoxes().show(this, QMessageBox::Question, windowTitle(),
                                                              GetText(2025), QMessageBox::Yes | QMessageBox::No) ==
                              QMessageBox::Yes;
    const QString name = TxtNm->text();
    if (name.trimmed().isEmpty()) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetText(2026), QMessageBox::Ok);
        return false;
    }
    auto failed = [this](const QString& why) {
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(), why, QMessageBox::Ok);
        return false;
    };
    std::int32_t port = 0;
    if (!portNumber(txtPortSvc->text(), port))
        return failed(mrv::lang::mdl_ml::GetTextOrEnglish(29174));
    const QString stored = withPassword ? ProtectPassword(TxtPwd->text()) : QString();
    const QVariant pwd = bx::textOrNull(stored);

    bx::C_Rcd rcd;
    if (rcd.OpenRcd(bx::Sql("select server from rmtsrvrs where server=?") << name, session::Db(), 3) != 0)
        return failed(rcd.lastError());
    const bool exists = !rcd.RECEOF();
    rcd.CloseRcd();
    const std::int32_t result =
        exists ? session::Db().Execute(bx::Sql("update rmtsrvrs set url=?,pwd=?,port=? where server=?")
                                       << txtUrl->text() << pwd << port << name)
               : session::Db().Execute(bx::Sql("insert into rmtsrvrs (server,url,pwd,port) values (?,?,?,?)")
                                       << name << txtUrl->text() << pwd << port);
    if (result != 0)
        return failed(session::Db().lastError());
    if (!exists)
        new QTreeWidgetItem(LvwServers, {name, txtUrl->text()});
    return true;
}

} // namespace mrv::player
