/*
 * Keeps the record a page is bound to and routes binding and collecting to the derived page.
 * Setting one kind of record drops the other, so at most one is bound and RefreshData has one
 * target. The pointers are not owned, so a record must outlive its binding.
 */
#include "cameraprops/PropertyPage.h"

#include "mrvlogin/UserState.h"

#include "camera/C_DBCam.h"
#include "records/UserPrivileges.h"

#include <QPalette>

namespace mrv::client {

PropertyPage::PropertyPage(QWidget* parent) : QWidget(parent), editLog_(*this)
{
    // Pages are white sheets inside the tab strip.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

PropertyPage::~PropertyPage() = default;

void PropertyPage::setCam(mrv::quillon::C_Cam* cam) { cam_ = cam; }

void PropertyPage::setDev(mrv::quillon::C_IODevice* dev) { dev_ = dev; }

// A counter rather than a flag, so a nested fill goes 1, 2, 1, 0 and binding() stays true until
// the outermost one ends.
void PropertyPage::asBinding(const std::function<void()>& fill)
{
    ++binding_;
    fill();
    --binding_;
}

void PropertyPage::setDBCam(mrv::brennix::C_DBCam* record)
{
    dbDev_ = nullptr;
    dbCam_ = record;
    if (record)
        asBinding([&] { bindCam(*record); });
}

void PropertyPage::setDBDev(mrv::brennix::C_DBIODevice* record)
{
    dbCam_ = nullptr;
    dbDev_ = servesDevices() ? record : nullptr;
    if (dbDev_)
        asBinding([&] { bindDev(*dbDev_); });
}

std::int16_t PropertyPage::RefreshData()
{
    if (dbCam_)
        return collectCam(*dbCam_);
    if (dbDev_)
        return collectDev(*dbDev_);
    return collectUnbound();
}

bool UserMayProcessImage(mrv::brennix::C_DBCam& record)
{
    namespace privs = mrv::brennix::modPrivileges;
    const QString user = mrv::login::g_UserName;
    if (user == QLatin1String(privs::kRootUser))
        return true;
    if (user.isEmpty())
        return false;
    // Both bits must be set: an entry with only bit(22) gives a masked value different from
    // kNeeded and is refused.
    constexpr std::int32_t kNeeded = privs::bit(22) | privs::bit(28);
    const auto entry = record.UserPrivCll().find(QLatin1Char('k') + user);
    return entry && (entry->priv & kNeeded) == kNeeded;
}

} // namespace mrv::client
