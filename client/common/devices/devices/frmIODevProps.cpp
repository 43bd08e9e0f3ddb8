/*
 * Builds the property pages and tabs of an I/O device and binds the pages to one record. Tabs and
 * pages meet through the Tag numbers, so page order and enum have to agree. The driver is to be
 * set before setDBDev, which passes it on to the general page.
 */
#include "devices/frmIODevProps.h"

#include "devices/ActivationsPage.h"
#include "devices/PrivilegesPage.h"
#include "devices/frmAlarmSystem.h"

#include "camerapages/frmInputs.h"
#include "cameraprops/GeneralPropertyPage.h"
#include "cameraprops/ConnectionPage.h"
#include "cameraprops/SecurityPage.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "camera/C_DBIODevice.h"
#include "database/CGlobal.h"


namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

} // namespace

frmIODevProps::frmIODevProps(mrv::brennix::C_DBConnection& connection, QWidget* parent) : PropertyHost(parent)
{
    // Tag counts from 1 in the order of the addPage calls: Inputs is 3 and so opens the third
    // page. A page added in between shifts the later ones, and the enum must follow.
    setObjectName(QStringLiteral("frmIODevProps"));
    // The list order is fixed; tabs name their page by its place.
    addPage(new GeneralPropertyPage);
    addPage(new ConnectionPage);
    addPage(new frmInputs);
    addPage(new ActivationsPage);
    addPage(new SecurityPage);
    addPage(new frmAlarmSystem);
    addPage(new PrivilegesPage(connection));
    struct TabRow {
        const char* key;
        std::int32_t caption;
        Tag tag;
    };
    constexpr TabRow kTabs[] = {
        {"general", 108, General},   {"connection", 109, Connection}, {"inputs", 938, Inputs},
        {"activations", 112, Activations}, {"security", 113, Security}, {"alarms", 339, Alarms},
        {"privileges", 151, Privileges},
    };
    for (const TabRow& t : kTabs)
        addTab(QString::fromLatin1(t.key), GetTextOrEnglish(t.caption), t.tag);
    // Just the tab goes; the page keeps its place, so the numbers of Alarms and Privileges still
    // fit.
    if (mrv::brennix::CGlobal::version() >= 70)
        removeTab(QStringLiteral("security"));
    ShowPage(General);
}

void frmIODevProps::setDBDev(mrv::brennix::C_DBIODevice* record)
{
    // A null record is stored but leaves the pages bound to the one before.
    record_ = record;
    if (!record)
        return;
    page(General)->setDev(driver_);
    page(General)->setDBDev(record);
    page(Connection)->setDBDev(record);
    page(Alarms)->setDBDev(record);
    page(Inputs)->setDBDev(record);
    // A page that fails to bind leaves the others bound.
    for (Tag tag : {Activations, Security}) {
        try {
            page(tag)->setDBDev(record);
        } catch (...) {
        }
    }
    // Outside this case the privileges page is not bound and its tab is removed; nothing here adds
    // the tab back for a later record.
    const bool root = mrv::login::CurrentUserIsRoot();
    if (root && mrv::login::g_UsersOn && mrv::brennix::CGlobal::version() >= 70) {
        try {
            page(Privileges)->setDBDev(record);
        } catch (...) {
        }
    } else {
        removeTab(QStringLiteral("privileges"));
    }
    // Each binding starts afresh, so ConnectionSet() speaks of the present record.
    connectionSet_ = false;
    // Shows the page that was open again after a new binding, or General when there is none.
    ShowPage(currentPage() > 0 ? currentPage() : General);
}

void frmIODevProps::onTabChosen(const QString& key)
{
    if (key == QLatin1String("connection"))
        connectionSet_ = true;
}

} // namespace mrv::client
