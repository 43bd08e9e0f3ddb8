/*
 * Builds the nine pages and their tabs once, then narrows the tabs to one camera when a record is
 * bound. setDBCam hands the driver and the record to the pages and only ever takes tabs away, so a
 * later binding does not bring one back. Because it reads cam_, setCam has to come first. Removing
 * a tab leaves its page in the list, so page(tag) still reaches pages that have no tab.
 */
#include "cameraprops/CameraPropertiesWindow.h"

#include "cameraprops/GeneralPropertyPage.h"
#include "cameraprops/PlaceholderPage.h"
#include "cameraprops/frmImageProc.h"
#include "cameraprops/ConnectionPage.h"
#include "cameraprops/SecurityPage.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "records/UserPrivileges.h"

#include "CHawkridge.h"
#include "Quillon/C_Cam.h"

#include <QTabBar>

#include <map>

namespace mrv::client {

bool g_MovDetChanged = false;

// The reference lets the program assign a maker in place. A tag nobody has set yields an empty
// function, which pageOrPlaceholder tests for. The constructor reads the makers once, so setting
// one later does not change a window already built.
CameraPropertiesWindow::PageMaker& CameraPropertiesWindow::pageMaker(Tag tag)
{
    static std::map<int, PageMaker> makers;
    return makers[tag];
}

namespace {
PropertyPage* pageOrPlaceholder(CameraPropertiesWindow::Tag tag, const char* name)
{
    // An unset maker and a maker that returns null both end at the placeholder, so every place in
    // the list gets a page.
    if (const auto& make = CameraPropertiesWindow::pageMaker(tag))
        if (PropertyPage* page = make())
            return page;
    return new PlaceholderPage(QLatin1String(name));
}
} // namespace

CameraPropertiesWindow::CameraPropertiesWindow(QWidget* parent) : PropertyHost(parent)
{
    setObjectName(QStringLiteral("frmhawkridge"));
    // The list order is fixed; tabs name their page by its place.
    addPage(new GeneralPropertyPage);
    addPage(new ConnectionPage);
    // The addPage calls must keep the order of Tag, which counts from 1: Recordings is 3 and is
    // added third. Swapping two calls would bind records to the wrong pages.
    addPage(pageOrPlaceholder(Recordings, "frmgrabaciones"));
    addPage(pageOrPlaceholder(Positions, "frmpos"));
    addPage(pageOrPlaceholder(Activations, "FrmActvs"));
    addPage(new SecurityPage);
    addPage(pageOrPlaceholder(Alarms, "frmAlarmSystem"));
    addPage(new frmImageProc);
    addPage(pageOrPlaceholder(Privileges, "frmprivs"));

    struct TabRow {
        const char* key;
        const char* caption;
        int tag;
    };
    static constexpr TabRow kTabs[] = {
        {"general", "108", General},        {"connection", "109", Connection}, {"recordings", "110", Recordings},
        {"positions", "111", Positions},    {"activations", "112", Activations}, {"security", "113", Security},
        {"alarms", "339", Alarms},          {"imageproc", "DSP", ImageProc},     {"privileges", "151", Privileges},
    };
    tabStrip()->setIconSize(QSize(18, 18));
    for (const TabRow& row : kTabs)
        addTab(QLatin1String(row.key), mrv::lang::mdl_ml::TranslateCaption(QLatin1String(row.caption)), row.tag,
               mrv::windows::IconTable::icon(QLatin1String(row.key), QStringLiteral("props")));
    // From 7.0 on access passwords are gone from the window; the page stays
    // in the list and keeps answering.
    if (mrv::brennix::CGlobal::version() >= 70)
        removeTab(QStringLiteral("security"));
    ShowPage(General);
}

// The flag is one global for all windows, so whoever needs it must read it before the window is
// destroyed.
CameraPropertiesWindow::~CameraPropertiesWindow() { g_MovDetChanged = false; }

void CameraPropertiesWindow::onTabChosen(const QString& key)
{
    if (key == QLatin1String("connection"))
        connectionSet_ = true;
}

void CameraPropertiesWindow::setDBCam(mrv::brennix::C_DBCam* record)
{
    // A null record is stored, but pages and tabs stay as the previous binding left them.
    dbCam_ = record;
    if (!record)
        return;
    namespace privs = mrv::brennix::modPrivileges;
    PropertyPage* general = page(General);
    general->setCam(cam_);
    general->setDBCam(record);
    page(Recordings)->setDBCam(record);
    page(Connection)->setDBCam(record);
    page(Alarms)->setDBCam(record);
    // The camera window never offers alarms; the page still takes part in
    // collecting.
    removeTab(QStringLiteral("alarms"));

    // Positions: never for MOBOTIX, else for PTZ by the record or the
    // driver. Without a driver the driver's flag is unknown: no tab unless the
    // record alone decides.
    const bool mobotix = record->Brand.compare(QLatin1String("MOBOTIX"), Qt::CaseInsensitive) == 0;
    // The record's own flag is enough; the driver is asked only when that flag is off and a driver
    // was given.
    const bool ptz = record->PtzCtrl || (cam_ && cam_->PTZ());
    if (!mobotix && ptz) {
        page(Positions)->setCam(cam_);
        page(Positions)->setDBCam(record);
    } else {
        removeTab(QStringLiteral("positions"));
    }

    page(Activations)->setDBCam(record);
    if (!record->Hawkridge().HasIO())
        removeTab(QStringLiteral("activations"));

    page(Security)->setDBCam(record);
    page(ImageProc)->setCam(cam_);
    page(ImageProc)->setDBCam(record);

    const QString user = mrv::login::g_UserName;
    const bool root = user == QLatin1String(privs::kRootUser);
    // This is the counterpart of the security tab: at generation 69 security stays and privileges
    // goes, while from 70 on security is gone and root gets privileges if user management is on.
    if (root && mrv::login::g_UsersOn && mrv::brennix::CGlobal::version() >= 70)
        page(Privileges)->setDBCam(record);
    else
        removeTab(QStringLiteral("privileges"));

    if (!UserMayProcessImage(*record))
        removeTab(QStringLiteral("imageproc"));

    connectionSet_ = false;
    ShowPage(currentPage());
}

} // namespace mrv::client
