#include "browser/frmrecprops.h"

#include "cameraprops/PropertyHost.h"
#include "cameraprops/PropertyPage.h"
#include "mrvlang/mdl_ml.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvprivs/frmprivs.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace mrv::player {

using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

// The recording's privileges editor as a page: it writes the recording's
// privilege rows itself when saved.
class RecPrivsPage : public mrv::client::PropertyPage {
public:
    explicit RecPrivsPage(std::int32_t recId, QWidget* parent = nullptr) : PropertyPage(parent)
    {
        privs = new mrv::privs::frmprivs(session::Db(), this);
        privs->setCod(recId);
        privs->setMode(5);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(privs);
    }
    mrv::privs::frmprivs* privs = nullptr;

protected:
    std::int16_t collectCam(mrv::brennix::C_DBCam&) override { return 0; }
    std::int16_t collectUnbound() override { return privs->RefreshData() == 0 ? 0 : -1; }
};

} // namespace

frmrecprops::frmrecprops(QWidget* owner) : QWidget(nullptr, Qt::Window), owner_(owner)
{
    // Not a child of the owner: a disabled owner would disable it too. It
    // goes with its owner.
    if (owner)
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    setObjectName(QStringLiteral("frmrecprops"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(GetTextOrEnglish(366));
    Tab_props = new mrv::client::PropertyHost(this);
    cmdOK = new QPushButton(GetTextOrEnglish(301), this);
    cmdCancel = new QPushButton(GetTextOrEnglish(302), this);
    for (QPushButton* b : {cmdOK, cmdCancel})
        b->setFixedSize(93, 32);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        if (!RefreshData())
            close();
    });
    connect(cmdCancel, &QPushButton::clicked, this, &QWidget::close);
    resize(6255 / 15, 4905 / 15);
    if (owner)
        owner->setEnabled(false);
}

frmrecprops::~frmrecprops()
{
    if (owner_)
        owner_->setEnabled(true);
}

void frmrecprops::Load()
{
    if (privs_)
        return;
    auto* page = new RecPrivsPage(recId_);
    privs_ = page->privs;
    const int tag = Tab_props->addPage(page);
    Tab_props->addTab(QStringLiteral("privileges"), GetTextOrEnglish(151), tag);
    Tab_props->ShowPage(tag);
    if (owner_) {
        // Centred on its owner.
        const QRect o = owner_->window()->frameGeometry();
        move(o.center() - rect().center());
    }
}

bool frmrecprops::RefreshData() { return Tab_props->RefreshData() != 0; }

void frmrecprops::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The buttons keep their place at the bottom right, below the pages.
    const int buttons = 32 + 12;
    Tab_props->setGeometry(0, 0, width(), std::max(0, height() - buttons));
    cmdCancel->move(width() - 93 - 6, height() - 32 - 6);
    cmdOK->move(width() - 2 * 93 - 12, height() - 32 - 6);
}

void frmrecprops::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (owner_) {
        owner_->setEnabled(true);
        owner_->activateWindow();
        owner_->setFocus();
    }
}

} // namespace mrv::player
