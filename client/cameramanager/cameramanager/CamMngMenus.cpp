// The camera manager window's menus: the pop-up menus of its lists and what
// their items run.
#include "cameramanager/frmcammng.h"
#include "cameramanager/CamMngWindowParts.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/ListHelpers.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"
#include "mrvwindows/StartKit.h"

#include "CHawkridge.h"
#include "Gavrel/CGavrel.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/C_CxProfile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <stdexcept>

namespace mrv::client {

using namespace cammng::window;

namespace {

// Texts of the window that have no number of their own elsewhere.
constexpr std::int32_t kTextNewCamera = 20201;

} // namespace

// ------------------------------------------------------------------ menus

void frmcammng::BuildMenus()
{
    // Menu pictures by index, as the items name them.
    static const char* pictures[] = {"newcam",  "newvirtualcam", "newview", "newsalvo",  "newdevice", "viewicons",
                                     "viewlist", "viewdetails",  "copy",    "cut",       "delete",    "paste",
                                     "properties", "webpage",   "",        "properties", "",          "",
                                     "",         "",             "",        "",          "profile",   "mxpeg",
                                     "mjpeg",    "mpeg4",        "h264"};
    // Menu items address pictures by position, so each name appends exactly one entry, with a null
    // icon where there is no picture. Inserting a name in the middle shifts every later number:
    // "profile" is 22 and "mxpeg" 23, both used by the CAMERA menu. New names belong at the end.
    QList<QIcon> images;
    for (const char* name : pictures)
        images << (*name ? mrv::windows::IconTable::icon(QString::fromLatin1(name), QStringLiteral("cammng")) : QIcon());
    m_PUM->setImageList(images);

    struct Entry {
        std::int32_t caption; // 0: literal
        const char* literal;
        int image;
        const char* key;
    };
    // Builds one menu in m_PUM and stores it under its name. The Clear call starts each menu
    // empty, so entries of the one built before do not carry over. A caption number of 0 takes the
    // literal text instead of the translated one, as "Video" does.
    auto build = [this](const QString& name, std::initializer_list<Entry> entries) {
        m_PUM->Clear();
        for (const Entry& e : entries) {
            if (!e.key && !e.caption && !e.literal)
                continue;
            const QString caption = e.caption ? text(e.caption) : QString::fromUtf8(e.literal);
            m_PUM->AddItem(caption, QString(), 0, 0, e.image, false, true, QString::fromLatin1(e.key ? e.key : ""));
        }
        m_PUM->StoreMenu(name);
    };
    const Entry sep{0, "-", -1, ""};
    // The keys are what RunCommandKey dispatches on, so a key changed here must also change there
    // and in the FindItem and EnableItem calls that look it up. CamVideos and CamProfiles are the
    // parents under which fillStreamMenu hangs the camera's own entries.
    build("CAMERA", {{0, "Video", 23, "CamVideos"},
                     {546, nullptr, 22, "CamProfiles"},
                     {363, nullptr, 8, "CamCopy"},
                     {364, nullptr, 9, "CamCut"},
                     {365, nullptr, 11, "CamPaste"},
                     {353, nullptr, 10, "CamDelete"},
                     sep,
                     {272, nullptr, 15, "Hawkridge"},
                     {366, nullptr, 12, "HawkridgeGen"},
                     {422, nullptr, 13, "CamOpenPage"}});
    build("DEVICE", {{363, nullptr, 8, "DevCopy"},
                     {364, nullptr, 9, "DevCut"},
                     {353, nullptr, 10, "DevDelete"},
                     sep,
                     {366, nullptr, 12, "DevPropsGen"},
                     {422, nullptr, 13, "DevOpenPage"}});
    build("GROUPLVW", {{365, nullptr, 11, "CamPaste"}});
    build("SALVOLVW", {{365, nullptr, 11, "GroupPaste"}});
    build("GROUP", {{363, nullptr, 8, "GroupCopy"},
                    {365, nullptr, 11, "GroupPaste"},
                    {353, nullptr, 10, "GroupDelete"},
                    sep,
                    {272, nullptr, 12, "GroupProps"}});
    build("SALVO", {{353, nullptr, 10, "SalvoDelete"}, sep, {272, nullptr, 12, "SalvoProps"}});
    const bool virtualCams = mrv::brennix::CGlobal::version() >= 50;
    // The NEW menu is assembled by hand because it varies: the virtual camera item is added only
    // from version 50 on, and the device item passes the negated g_NoDeviceTable where the other
    // items pass true. The helper above has no place for either condition.
    m_PUM->Clear();
    m_PUM->AddItem(text(kTextNewCamera), QString(), 0, 0, 0, false, true, QStringLiteral("NewCam"));
    if (virtualCams)
        m_PUM->AddItem(text(839), QString(), 0, 0, 1, false, true, QStringLiteral("NewVirtualCam"));
    m_PUM->AddItem(text(167), QString(), 0, 0, 2, false, true, QStringLiteral("NewGroup"));
    m_PUM->AddItem(text(515), QString(), 0, 0, 3, false, true, QStringLiteral("NewSalvo"));
    m_PUM->AddItem(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString());
    m_PUM->AddItem(text(647), QString(), 0, 0, 4, false, !cammng::g_NoDeviceTable, QStringLiteral("NewZEMB"));
    m_PUM->StoreMenu(QStringLiteral("NEW"));
    build("VIEW", {{359, nullptr, 5, "ViewIcons"}, {360, nullptr, 6, "ViewList"}, {361, nullptr, 7, "ViewDetails"}});
    // The check mark is set on the loaded menu, so the menu is loaded again, marked and stored
    // back under the same name. This makes ViewIcons the mode marked at the start.
    m_PUM->LoadMenu(QStringLiteral("VIEW"));
    m_PUM->CheckItem(QStringLiteral("ViewIcons"), true);
    m_PUM->StoreMenu(QStringLiteral("VIEW"));
}

// Adds the entries that depend on the camera to the menu now loaded in m_PUM: its profiles if
// asked for, then one entry per stream it offers. The CAMERA menu must be loaded first, because
// the parent items are found by key in it. A camera that fails to load adds nothing, and the
// caller still shows the fixed items.
void frmcammng::fillStreamMenu(std::int32_t code, bool withProfiles)
{
    mrv::brennix::C_DBCam cam;
    cam.setDBConn(db_);
    if (cam.LoadCamera(static_cast<std::int16_t>(code)) != 0)
        return;
    // A profile's key carries its position, counted from 1 and padded to four digits: the third
    // one gets "CamProfile#0003". OpenCamWithProfile reads the number back and refuses anything
    // below 1. The caption is the profile's name, which is later written to the user log.
    if (withProfiles) {
        const int parent = m_PUM->FindItem(QStringLiteral("CamProfiles"));
        if (parent >= 1)
            for (int p = 1; p <= cam.CxProfilesCll().Count(); ++p)
                m_PUM->AddItem(cam.CxProfilesCll().Item(p)->Nm, QString(), 0, parent, 22, false, true,
                               QStringLiteral("CamProfile#") + QString::number(p).rightJustified(4, QLatin1Char('0')));
    }
    const mrv::hawkridge::CHawkridge& h = cam.Hawkridge();
    const int parent = m_PUM->FindItem(QStringLiteral("CamVideos"));
    if (parent < 1)
        return;
    // One row per codec. The unicast and multicast numbers choose the caption through
    // StreamTypeName, while the uc and mc codes go into the key and are turned back into a type by
    // StreamMode. Both must name the same stream, as 5 and "H264UC" do, or the caption would
    // promise another stream than the one opened. A null mc means that no multicast entry exists.
    struct Codec {
        bool offered;
        int image;
        int unicast, multicast;
        const char *uc, *mc;
        std::int32_t capabilities;
        bool perEncoder;
    };
    constexpr std::int32_t kMultiEncoder = 8;
    const Codec codecs[] = {
        {h.HasMJPEG(), 24, 0, -1, "MJPEGUC", nullptr, h.MJPEGCapabilities(), true},
        {h.HasMPEG4(), 25, 3, 4, "MPEG4UC", "MPEG4MC", h.MPEG4Capabilities(), true},
        {h.HasH264(), 26, 5, 6, "H264UC", "H264MC", h.H264Capabilities(), true},
        {h.HasMxPEG(), 23, 7, 8, "MXPEGUC", "MXPEGMC", 0, false},
    };
    for (const Codec& c : codecs) {
        if (!c.offered)
            continue;
        // Separate entries per encoder need three things: a codec row that allows it, more than
        // one encoder, and the kMultiEncoder bit in the codec's capabilities. With 4 encoders and
        // capabilities 9, bit 8 is set and four entries follow; with capabilities 1 there is just
        // one, without a number in front.
        const bool multi = c.perEncoder && h.Encoders() > 1 && (c.capabilities & kMultiEncoder) != 0;
        const int encoders = multi ? h.Encoders() : 1;
        for (int i = 1; i <= encoders; ++i) {
            const QString prefix = multi ? QLatin1Char('#') + QString::number(i) + QLatin1Char(' ') : QString();
            // The caption counts encoders from 1 but the key counts from 0. Encoder 2 of H264
            // unicast shows "#2 " before the type name and has the key "CamVideo#H264UC#1", from
            // which StreamMode makes 16 * 1 + 5 = 21. The index is appended even for a single
            // encoder, since OpenCamWithStream refuses a key with fewer than three parts.
            const QString index = QLatin1Char('#') + QString::number(i - 1);
            m_PUM->AddItem(prefix + modStreamTypes::StreamTypeName(c.unicast), QString(), 0, parent, c.image, false,
                           true, QStringLiteral("CamVideo#") + QString::fromLatin1(c.uc) + index);
            if (c.mc && h.HasMulticast())
                m_PUM->AddItem(prefix + modStreamTypes::StreamTypeName(c.multicast), QString(), 0, parent, c.image,
                               false, true, QStringLiteral("CamVideo#") + QString::fromLatin1(c.mc) + index);
        }
    }
}

// Loads the menu that fits the selection in the camera list, adjusts its items and returns its
// name, leaving it loaded in m_PUM for showMenu. An empty result means that no menu may be shown,
// even if one was already loaded on the way.
QString frmcammng::PrepareCamListMenu()
{
    const QList<QStandardItem*> selected = LvwSelectedItems();
    QStandardItem* item = LvwSelectedItem();
    const bool multi = selected.size() > 1;
    const bool camPaste = m_Clip.canPasteItems(m_CurGrp);
    const bool groupPaste = m_Clip.canPasteViews(m_CurSalvo);
    // With no item selected, only pasting makes sense, and what can be pasted depends on the
    // content shown: cameras and devices into a group, views into a salvo. Any other content gets
    // no menu.
    if (!item) {
        if (m_ListKey.startsWith(QLatin1String("GROUP"))) {
            m_PUM->LoadMenu(QStringLiteral("GROUPLVW"));
            m_PUM->EnableItem(QStringLiteral("CamPaste"), camPaste);
            return QStringLiteral("GROUPLVW");
        }
        if (m_ListKey.startsWith(QLatin1String("SALVO"))) {
            m_PUM->LoadMenu(QStringLiteral("SALVOLVW"));
            m_PUM->EnableItem(QStringLiteral("GroupPaste"), groupPaste);
            return QStringLiteral("SALVOLVW");
        }
        return {};
    }
    const int image = ItemImage(item);
    // Cutting and the Hawkridge command concern an item's place in one particular view, so they
    // are disabled when the content code is -1.
    const bool general = ContentCode() == -1;
    if (image == kImageView) {
        for (int i = 0; i < lvwgrps->topLevelItemCount(); ++i) {
            QTreeWidgetItem* e = lvwgrps->topLevelItem(i);
            // The tag is tested for being numeric before it is compared, because the left list
            // also holds salvos, whose tags are not numbers. The matching view must pass
            // FillCamList, here called with true, before its menu is offered; any result but -1
            // ends without a menu.
            if (isNumericTag(e->data(0, kTagRole)) && e->data(0, kTagRole).toInt() == ItemTag(item).toInt()) {
                if (FillCamList(e, true) != -1)
                    return {};
                break;
            }
        }
        m_PUM->LoadMenu(QStringLiteral("GROUP"));
        m_PUM->EnableItem(QStringLiteral("GroupProps"), !multi);
        m_PUM->EnableItem(QStringLiteral("GroupPaste"), groupPaste);
        return QStringLiteral("GROUP");
    }
    if (image == kDevice51 || image == kDevice167) {
        m_PUM->LoadMenu(QStringLiteral("DEVICE"));
        m_PUM->EnableItem(QStringLiteral("DevCut"), !general);
        if (image == kDevice167) {
            m_PUM->EnableItem(QStringLiteral("DevOpenPage"), false);
            m_PUM->EnableItem(QStringLiteral("DevDelete"), !general);
        }
        m_PUM->EnableItem(QStringLiteral("DevPropsGen"), !multi);
        return QStringLiteral("DEVICE");
    }
    m_PUM->LoadMenu(QStringLiteral("CAMERA"));
    m_PUM->EnableItem(QStringLiteral("Hawkridge"), !general);
    m_PUM->EnableItem(QStringLiteral("CamCut"), !general);
    // The access check comes before the camera is loaded, so a refusal reveals neither its
    // profiles nor its streams. Its failures are counted in m_MenuPwdFails, apart from
    // m_OpenPwdFails, which counts those of the open commands.
    if (!CamAccessCheck(ItemTag(item).toInt(), item->text(), m_MenuPwdFails, true))
        return {};
    const bool profiles = mrv::brennix::CGlobal::version() >= 40;
    m_PUM->EnableItem(QStringLiteral("CamProfiles"), profiles);
    try {
        fillStreamMenu(ItemTag(item).toInt(), profiles);
    } catch (const std::exception&) {
        // The menu is shown with what was added.
    }
    m_PUM->EnableItem(QStringLiteral("HawkridgeGen"), !multi);
    m_PUM->EnableItem(QStringLiteral("CamPaste"), camPaste);
    return QStringLiteral("CAMERA");
}

void frmcammng::showMenu(const QString&)
{
    // The name is not used: whatever menu is loaded in m_PUM appears at the pointer. Callers must
    // therefore load and adjust the menu first.
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

// Ends a possible drag and marks the camera list as the source for later commands, which the view
// commands in runBuiltIn rely on. The flags are set before the menu is prepared, so a command
// chosen from it already finds them. Returns the name of the menu shown, or an empty string.
QString frmcammng::Lvw_MouseUp(Qt::MouseButton button)
{
    m_DragArmed = false;
    m_CamListActive = true;
    m_CopyFromCamList = true;
    buttons_[2]->setEnabled(true);
    if (button == Qt::LeftButton)
        Lvw_ItemClick();
    if (button != Qt::RightButton)
        return {};
    const QString name = PrepareCamListMenu();
    if (!name.isEmpty())
        showMenu(name);
    return name;
}

QString frmcammng::lvwgrps_MouseUp(Qt::MouseButton button)
{
    m_CamListActive = false;
    m_DragArmed = false;
    QTreeWidgetItem* sel = GrpsSelectedItem();
    if (!sel)
        return {};
    const bool numeric = isNumericTag(sel->data(0, kTagRole));
    // A numeric tag is a view and any other a salvo, and each has its own fill function. If the
    // content cannot be shown, the method stops here, so no menu appears and m_CopyFromCamList
    // keeps its value.
    if ((numeric ? FillCamList(sel, false) : FillSalvoViews(sel, false)) != -1)
        return {};
    QString shown;
    const bool first = lvwgrps->indexOfTopLevelItem(sel) == 0;
    if (button == Qt::RightButton) {
        if (m_ListKey.startsWith(QLatin1String("SALVO"))) {
            m_PUM->LoadMenu(QStringLiteral("SALVO"));
            shown = QStringLiteral("SALVO");
        } else {
            m_PUM->LoadMenu(QStringLiteral("GROUP"));
            // GroupPaste puts views into the current salvo, and in this branch no salvo is shown,
            // so it is disabled. The first entry of the list gets no menu at all.
            m_PUM->EnableItem(QStringLiteral("GroupPaste"), false);
            if (!first)
                shown = QStringLiteral("GROUP");
        }
    }
    buttons_[2]->setEnabled(!first);
    if (!first)
        m_CopyFromCamList = false;
    if (!shown.isEmpty())
        showMenu(shown);
    return shown;
}

void frmcammng::RunMenuCommand(int itemNumber)
{
    if (itemNumber <= 0)
        return;
    // The caption travels with the key because a profile entry's key holds only its position; the
    // name for the log comes from the caption.
    RunCommandKey(m_PUM->ItemKey(itemNumber), m_PUM->ItemCaption(itemNumber));
}

void frmcammng::RunCommandKey(const QString& key, const QString& caption)
{
    // The first part of the key is the command word and the rest are its arguments:
    // "CamVideo#H264MC#1" gives "CamVideo", "H264MC" and "1". Splitting yields at least one part
    // even for an empty key, so first() has something to return.
    const QStringList parts = key.split(QLatin1Char('#'));
    const QString& word = parts.first();
    try {
        // The order decides who handles a word. The view modes come first and need no database;
        // then a handler registered in commands() takes precedence over a built-in of the same
        // name; the built-in commands come last and run only with a database connection.
        if (word == QLatin1String("ViewIcons"))
            SetViewIcons();
        else if (word == QLatin1String("ViewList"))
            SetViewList();
        else if (word == QLatin1String("ViewDetails"))
            SetViewDetails();
        else if (const auto it = commands().constFind(word); it != commands().constEnd() && *it)
            (*it)(*this, parts);
        else if (db_)
            runBuiltIn(word, key, caption);
    } catch (const std::exception&) {
        // A command reports its own failures.
    }
}

void frmcammng::runBuiltIn(const QString& word, const QString& key, const QString& caption)
{
    using namespace cammng;
    // The user, the selection and the current entry are read afresh for each command, so it works
    // on the state at the moment of the call.
    const User user = User::Current(*db_);
    const cammng::Hooks hooks = CommandHooks();
    const QList<ListItem> selected = SelectedListItems();
    const ListItem current = AsListItem(LvwSelectedItem());
    QTreeWidgetItem* entry = GrpsSelectedItem();
    const QString entryText = entry ? entry->text(0) : QString();
    const QString title = windowTitle();
    const bool salvoShown = m_ListKey.startsWith(QLatin1String("SALVO"));
    // The views a view command works on: those selected in the camera list
    // (a salvo shown) or the view selected on the left.
    auto views = [&] {
        if (m_CopyFromCamList)
            return selected;
        QList<ListItem> out;
        // Only a view counts here: a salvo's tag is not numeric, and a negative number is not a
        // view that can be edited or deleted. The result is then empty, and the callers do
        // nothing.
        if (entry && isNumericTag(entry->data(0, kTagRole)) && entry->data(0, kTagRole).toInt() >= 0)
            out << ListItem{static_cast<std::int16_t>(entry->data(0, kTagRole).toInt()), entryText, kImageView};
        return out;
    };
    if (word == QLatin1String("CamVideo")) {
        OpenCamWithStream(*db_, user, hooks, current, key, m_OpenPwdFails);
    } else if (word == QLatin1String("CamProfile")) {
        OpenCamWithProfile(*db_, user, hooks, current, key, caption, m_OpenPwdFails);
    } else if (word == QLatin1String("CamCopy") || word == QLatin1String("DevCopy") ||
               word == QLatin1String("CamCut") || word == QLatin1String("DevCut")) {
        CopyItems(m_Clip, user, hooks, selected, m_CurGrp, entryText, word.endsWith(QLatin1String("Cut")));
    } else if (word == QLatin1String("CamPaste")) {
        PasteItems(*db_, m_Clip, user, hooks, m_CurGrp, entryText);
    } else if (word == QLatin1String("CamDelete") || word == QLatin1String("DevDelete")) {
        // While a salvo is shown the list holds views, so the same key takes them out of the salvo
        // instead of deleting cameras or devices.
        if (salvoShown)
            DeleteViewsFromSalvo(*db_, user, hooks, title, m_CurSalvo, entryText, selected);
        else
            DeleteItems(*db_, user, hooks, title, selected, m_CurGrp, entryText);
    } else if (word == QLatin1String("Hawkridge")) {
        const int row = LvwSelectedItem() ? LvwSelectedItem()->row() : -1;
        // The column that holds the position depends on the version: 5 above version 69, otherwise
        // 8. A missing cell gives an empty text, which toInt turns into 0.
        const int posColumn = mrv::brennix::CGlobal::version() > 69 ? 5 : 8;
        const QString position = row >= 0 && Lvw->item(row, posColumn) ? Lvw->item(row, posColumn)->text() : QString();
        const QString profile = row >= 0 && Lvw->item(row, 4) ? Lvw->item(row, 4)->text() : QString();
        EditCamInView(*db_, user, hooks, m_CurGrp, entryText, current, position.toInt(), profile, LvwCount());
    } else if (word == QLatin1String("HawkridgeGen")) {
        OpenProperties(*db_, user, hooks, ObjectKind::Camera, current.code, current.text);
    } else if (word == QLatin1String("CamOpenPage")) {
        OpenPage(*db_, user, hooks, ObjectKind::Camera, current);
    } else if (word == QLatin1String("DevPropsGen")) {
        OpenProperties(*db_, user, hooks, ObjectKind::Device, current.code, current.text);
    } else if (word == QLatin1String("DevOpenPage")) {
        OpenPage(*db_, user, hooks, ObjectKind::Device, current);
    } else if (word == QLatin1String("GroupProps")) {
        const QList<ListItem> v = views();
        if (!v.isEmpty())
            OpenProperties(*db_, user, hooks, ObjectKind::View, v.first().code, v.first().text);
    } else if (word == QLatin1String("GroupCopy")) {
        // Every view selected, in the list's order (General is none).
        QList<ListItem> copied = selected;
        if (!m_CopyFromCamList) {
            copied.clear();
            for (int i = 0; i < lvwgrps->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* it = lvwgrps->topLevelItem(i);
                if (it->isSelected() && isNumericTag(it->data(0, kTagRole)) && it->data(0, kTagRole).toInt() >= 0)
                    copied << ListItem{static_cast<std::int16_t>(it->data(0, kTagRole).toInt()), it->text(0), kImageView};
            }
        }
        // The last argument names the salvo the views are copied from, or -1 when no salvo is
        // shown.
        CopyViews(m_Clip, user, hooks, copied, salvoShown ? m_CurSalvo : std::int16_t(-1));
    } else if (word == QLatin1String("GroupPaste")) {
        PasteViews(*db_, m_Clip, user, hooks, m_CurSalvo, entryText);
    } else if (word == QLatin1String("GroupDelete")) {
        // Deleting means two things. Views picked in the list of a shown salvo only leave that
        // salvo; otherwise the view itself is deleted, and just the first one if several are
        // selected.
        if (m_CopyFromCamList && salvoShown) {
            DeleteViewsFromSalvo(*db_, user, hooks, title, m_CurSalvo, entryText, selected);
        } else {
            const QList<ListItem> v = views();
            if (!v.isEmpty())
                DeleteViewItem(*db_, user, hooks, title, v.first());
        }
    } else if (word == QLatin1String("SalvoProps")) {
        OpenProperties(*db_, user, hooks, ObjectKind::Salvo, m_CurSalvo, entryText);
    } else if (word == QLatin1String("SalvoDelete")) {
        DeleteSalvoItem(*db_, user, hooks, title, m_CurSalvo, entryText);
    } else if (const auto item = NewItemOfKey(word)) {
        // StartNew checks the right to edit itself, and on a refusal warns and logs, so no check
        // is needed here.
        StartNew(*item, user, hooks);
    } else if (word == QLatin1String("OpenAll")) {
        // The rows are collected before the first item is opened, because events are processed
        // between items and the list could change during the run.
        QList<ListItem> all;
        for (int r = 0; r < LvwCount(); ++r)
            all << AsListItem(LvwItem(r));
        // The client's end, meanwhile, ends the run before the manager goes.
        mrv::windows::WindowLoop loop(this);
        cammng::Hooks run = hooks;
        // The hooks are copied so that only this run gets the event pump. The lambda refers to the
        // local loop, which must outlive the call below. When pump returns false, OpenAllItems
        // stops after the item it has just handled.
        run.processEvents = [&loop] { return loop.pump(); };
        OpenAllItems(*db_, user, run, all);
    }
}

} // namespace mrv::client
