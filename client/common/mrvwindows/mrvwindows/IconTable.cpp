#include "mrvwindows/IconTable.h"

#include <QApplication>
#include <QHash>
#include <QStandardPaths>
#include <QStringList>

namespace mrv::windows {
namespace {

// Theme rows use the freedesktop.org standard names where one fits; a few
// keys take a name that the common themes (Breeze among them) share.
constexpr IconRow kRows[] = {
    // The programs.
    {"app/caldrix", nullptr, "app-caldrix.svg"},
    {"app/tessaro", nullptr, "app-tessaro.svg"},
    {"app/varneth", nullptr, "app-varneth.svg"},
    {"app/scheduler", nullptr, "app-scheduler.svg"},
    {"app/ombrisk", nullptr, "app-ombrisk.svg"},
    {"app/kestrani", nullptr, "app-kestrani.svg"},
    {"app/pendrake", nullptr, "app-pendrake.svg"},

    // The operator client's toolbar.
    {"cams", "camera-video", nullptr},
    {"sort", "view-list-icons", nullptr},
    {"closeall", "window-close", nullptr},
    {"recs", nullptr, "app-tessaro.svg"},
    {"sched", nullptr, "app-scheduler.svg"},
    {"config", "preferences-system", nullptr},
    {"log", "document-open-recent", nullptr},
    {"tolmar", nullptr, "app-pendrake.svg"},
    {"maps", nullptr, "map-pin.svg"},
    {"pda", "smartphone", nullptr},
    {"about", "help-about", nullptr},

    // The recording player's toolbar ("log" above); its "add" imports.
    {"tessaro/add", "document-import", nullptr},
    {"find", "edit-find", nullptr},
    {"refresh", "view-refresh", nullptr},
    {"add", "list-add", nullptr},
    {"delete", "edit-delete", nullptr},
    {"download", "document-save-as", nullptr},
    {"timeline", "x-office-calendar", nullptr},
    {"alarms", nullptr, "alarm-bell.svg"},
    {"edgestorage", "media-flash", nullptr},
    {"server", "network-server", nullptr},
    {"networkadapter", "network-wired", nullptr},
    {"info", "dialog-information", nullptr},
    // The player's time line: pages and scales.
    {"timeline/prev", "go-previous", nullptr},
    {"timeline/next", "go-next", nullptr},
    {"timeline/6hours", "chronometer", nullptr},
    {"timeline/day", "view-calendar-day", nullptr},
    {"timeline/week", "view-calendar-week", nullptr},
    {"timeline/month", "view-calendar-month", nullptr},
    // The navigator's description panel: export marks, export, back, home.
    {"recdesc/ini", "go-first", nullptr},
    {"recdesc/end", "go-last", nullptr},
    {"recdesc/export", "document-export", nullptr},
    {"recdesc/back", "go-previous", nullptr},
    {"recdesc/home", "go-home", nullptr},

    // The scheduler's toolbar ("add", "del" and "log" above) and its
    // program types (continuous, motion, motion detection, control input).
    {"kestrani/new", "document-new", nullptr},
    {"kestrani/open", "document-open", nullptr},
    {"kestrani/device", "document-import", nullptr},
    {"kestrani/save", "document-save", nullptr},
    {"kestrani/main", "preferences-other", nullptr},
    {"kestrani/sensors", "dialog-warning", nullptr},
    {"kestrani/transfer", "cloud-upload", nullptr},
    // The device manager's action kinds 0 to 10, the sensor editor's menu and
    // the input event page's edges, devices and inputs.
    {"kestrani/act0", "network-connect", nullptr},
    {"kestrani/act1", "media-record", nullptr},
    {"kestrani/act2", "call-start", nullptr},
    {"kestrani/act3", "transform-move", nullptr},
    {"kestrani/act4", "dialog-messages", nullptr},
    {"kestrani/act5", "flag", nullptr},
    {"kestrani/act6", "system-run", nullptr},
    {"kestrani/act7", "mail-message-new", nullptr},
    {"kestrani/act8", "network-server", nullptr},
    {"kestrani/act9", "view-certificate", nullptr},
    {"kestrani/act10", "text-x-script", nullptr},
    {"kestrani/copy", "edit-copy", nullptr},
    {"kestrani/paste", "edit-paste", nullptr},
    {"kestrani/delete", "edit-delete", nullptr},
    {"kestrani/edge0", "arrow-down", nullptr},
    {"kestrani/edge1", "arrow-up", nullptr},
    {"kestrani/unit", "network-wired", nullptr},
    {"kestrani/input", "input-keyboard", nullptr},
    {"scheduler/graph", "x-office-calendar", nullptr},
    {"scheduler/procs", "system-run", nullptr},
    {"scheduler/proglist", "view-list-details", nullptr},
    {"scheduler/service", "preferences-system", nullptr},
    {"scheduler/prog0", "media-record", nullptr},
    {"scheduler/prog1", "camera-video", nullptr},
    {"scheduler/prog2", "view-preview", nullptr},
    {"scheduler/prog3", "network-connect", nullptr},
    {"scheduler/procpause", "media-playback-pause", nullptr},
    {"scheduler/procstop", "media-playback-stop", nullptr},
    {"scheduler/procrestart", "view-refresh", nullptr},
    {"scheduler/svcstart", "media-playback-start", nullptr},
    {"scheduler/svcstop", "media-playback-stop", nullptr},
    {"scheduler/logline", "dialog-information", nullptr},
    {"scheduler/logerror", "dialog-error", nullptr},

    // The skin's small button pictures ("find" and "sched" above).
    {"arrowdown", "go-down", nullptr},
    {"arrowleft", "go-previous", nullptr},
    {"arrowright", "go-next", nullptr},
    {"arrowup", "go-up", nullptr},
    {"del", "edit-delete", nullptr},
    {"save", "document-save", nullptr},
    {"car", "car", nullptr},
    {"barcode", "view-barcode", nullptr},
    {"iv", "camera-web", nullptr},
    {"plaintext", "text-x-generic", nullptr},
    {"binarytext", "application-octet-stream", nullptr},
    {"rec", "media-record", nullptr},
    {"cam", "camera-video", nullptr},
    {"alarm", nullptr, "alarm-bell.svg"},
    {"sup", nullptr, "app-ombrisk.svg"},
    {"user", "system-users", nullptr},

    // The motion detection window, the positions and virtual inputs pages and
    // the activations panel ("camerapages/<key>"; act1 .. act10 are the
    // panel's pictures by entry kind).
    {"camerapages/add", "list-add", nullptr},
    {"camerapages/remove", "list-remove", nullptr},
    {"camerapages/start", "media-playback-start", nullptr},
    {"camerapages/stop", "media-playback-stop", nullptr},
    {"camerapages/motion", "video-display", nullptr},
    {"camerapages/ptzpad", "transform-move", nullptr},
    {"camerapages/act1", "media-record", nullptr},
    {"camerapages/act2", "media-playback-stop", nullptr},
    {"camerapages/act3", "audio-volume-high", nullptr},
    {"camerapages/act4", "audio-volume-muted", nullptr},
    {"camerapages/act5", "dialog-warning", nullptr},
    {"camerapages/act6", "network-connect", nullptr},
    {"camerapages/act7", "network-disconnect", nullptr},
    {"camerapages/act8", "system-run", nullptr},
    {"camerapages/act9", "go-next", nullptr},
    {"camerapages/act10", "go-previous", nullptr},
    // The device viewer's trees and menus ("devviewer/<picture number>"):
    // modules, inputs off and on, named and unnamed outputs off and on, the
    // virtual module's groups, the edge and advanced-activation items.
    {"devviewer/1", "network-wired", nullptr},
    {"devviewer/2", "user-offline", nullptr},
    {"devviewer/3", "user-online", nullptr},
    {"devviewer/4", "media-playback-stop", nullptr},
    {"devviewer/5", "media-playback-start", nullptr},
    {"devviewer/6", "process-stop", nullptr},
    {"devviewer/7", "dialog-ok-apply", nullptr},
    {"devviewer/8", "system-run", nullptr},
    {"devviewer/9", "camera-web", nullptr},
    {"devviewer/10", "go-down", nullptr},
    {"devviewer/11", "go-up", nullptr},
    {"devviewer/12", "chronometer", nullptr},
    {"devviewer/14", "network-connect", nullptr},
    // The activations page's rows ("actvs/<picture number>"): another
    // output, the text-138 output, S.O.S., a camera output, an advanced one.
    {"actvs/1", "system-run", nullptr},
    {"actvs/2", "insert-text", nullptr},
    {"actvs/3", "dialog-warning", nullptr},
    {"actvs/4", "camera-web", nullptr},
    {"actvs/5", "chronometer", nullptr},
    // The live viewer's toolbars ("viewer/<key>"), each key a picture of its
    // own: the PTZ pad and keeping PTZ control, the infrared light and the
    // day and night modes are told apart at a glance.
    {"viewer/tools", "configure-toolbars", nullptr},
    {"viewer/fix", "window-pin", nullptr},
    {"viewer/pause", "media-playback-pause", nullptr},
    {"viewer/stop", "media-playback-stop", nullptr},
    {"viewer/prepos", "bookmarks", nullptr},
    {"viewer/activations", "system-run", nullptr},
    {"viewer/control", nullptr, "ptz.svg"},
    {"viewer/resolution", "video-display", nullptr},
    {"viewer/stretch", "zoom-fit-best", nullptr},
    {"viewer/fullscreen", "view-fullscreen", nullptr},
    {"viewer/audio", "audio-volume-high", nullptr},
    {"viewer/controlb", "object-locked", nullptr},
    {"viewer/joystick", "input-gaming", nullptr},
    {"viewer/zoom", "zoom-in", nullptr},
    {"viewer/snapshot", "camera-photo", nullptr},
    {"viewer/irlighton", "flashlight-on", nullptr},
    {"viewer/irlightoff", "flashlight-off", nullptr},
    {"viewer/ircutfilteron", "weather-clear", nullptr},
    {"viewer/ircutfilteroff", "weather-clear-night", nullptr},
    {"viewer/backlighton", "brightness-high", nullptr},
    {"viewer/backlightoff", "brightness-low", nullptr},
    {"viewer/imageproc", "color-management", nullptr},
    {"viewer/rollback", "media-seek-backward", nullptr},
    {"viewer/eventtext", "document-edit", nullptr},
    {"viewer/dewarp", "transform-scale", nullptr},
    {"viewer/textok", "dialog-ok", nullptr},
    {"viewer/textcancel", "dialog-cancel", nullptr},
    // The recording player's playback window ("player/<key>"): play mode,
    // frame view and player keys.
    {"player/player", "video-x-generic", nullptr},
    {"player/navigator", "view-grid", nullptr},
    {"player/smartsearch", "edit-find", nullptr},
    {"player/print", "document-print", nullptr},
    {"player/stretch", "zoom-fit-best", nullptr},
    {"player/syncmaster", "chronometer", nullptr},
    {"player/synched", "insert-link", nullptr},
    {"player/zoom", "zoom-in", nullptr},
    {"player/dewarp", "transform-scale", nullptr},
    {"player/play", "media-playback-start", nullptr},
    {"player/fback", "media-seek-backward", nullptr},
    {"player/fford", "media-seek-forward", nullptr},
    {"player/pause", "media-playback-pause", nullptr},
    {"player/stop", "media-playback-stop", nullptr},
    {"player/eq", "color-management", nullptr},
    // The navigator's marks menu and its export methods.
    {"navigator/ExpInit", "go-first", nullptr},
    {"navigator/ExpEnd", "go-last", nullptr},
    {"navigator/ExpCancel", "edit-clear", nullptr},
    {"navigator/Export", "document-export", nullptr},
    {"player/vol", "audio-volume-high", nullptr},
    {"player/prevtxt", "media-skip-backward", nullptr},
    {"player/nexttxt", "media-skip-forward", nullptr},
    // The smart search window ("smartsearch/<key>"; the play modes, play,
    // pause, stop, eq and vol as the player's).
    {"smartsearch/player", "video-x-generic", nullptr},
    {"smartsearch/navigator", "view-grid", nullptr},
    {"smartsearch/smartsearch", "edit-find", nullptr},
    {"smartsearch/addzone", "list-add", nullptr},
    {"smartsearch/delzone", "list-remove", nullptr},
    {"smartsearch/run", "system-search", nullptr},
    {"smartsearch/runfast", "media-skip-forward", nullptr},
    {"smartsearch/syncmaster", "chronometer", nullptr},
    {"smartsearch/play", "media-playback-start", nullptr},
    {"smartsearch/fastb", "media-seek-backward", nullptr},
    {"smartsearch/fastf", "media-seek-forward", nullptr},
    {"smartsearch/pause", "media-playback-pause", nullptr},
    {"smartsearch/stop", "media-playback-stop", nullptr},
    {"smartsearch/prevsect", "go-previous", nullptr},
    {"smartsearch/nextsect", "go-next", nullptr},
    {"smartsearch/zoom", "zoom-in", nullptr},
    {"smartsearch/zoomout", "zoom-out", nullptr},
    {"smartsearch/eq", "color-management", nullptr},
    {"smartsearch/vol", "audio-volume-high", nullptr},
    // The resolution picker's sizes: the smallest third, the middle, the largest.
    {"resolutions/1", "zoom-out", nullptr},
    {"resolutions/2", "zoom-original", nullptr},
    {"resolutions/3", "zoom-in", nullptr},
    // The view and salvo windows' toolbars ("views/<key>").
    {"views/tools", "configure-toolbars", nullptr},
    {"views/fix", "window-pin", nullptr},
    {"views/rotate", "media-playlist-repeat", nullptr},
    {"views/play", "media-playback-start", nullptr},
    {"views/fullscreen", "view-fullscreen", nullptr},
    // The camera manager's toolbar and menus ("delete" above).
    {"cammng/groups", "view-split-left-right", nullptr},
    {"cammng/new", "document-new", nullptr},
    {"cammng/open", "document-open", nullptr},
    {"cammng/openall", "media-playback-start", nullptr},
    {"cammng/viewmode", "view-list-icons", nullptr},
    {"cammng/newcam", "camera-video", nullptr},
    {"cammng/newvirtualcam", "camera-web", nullptr},
    {"cammng/newview", "view-grid", nullptr},
    {"cammng/view", "view-grid", nullptr},
    {"cammng/newsalvo", "view-media-playlist", nullptr},
    {"cammng/newdevice", "network-connect", nullptr},
    {"cammng/viewicons", "view-list-icons", nullptr},
    {"cammng/viewlist", "view-list-text", nullptr},
    {"cammng/viewdetails", "view-list-details", nullptr},
    {"cammng/copy", "edit-copy", nullptr},
    {"cammng/cut", "edit-cut", nullptr},
    {"cammng/paste", "edit-paste", nullptr},
    {"cammng/properties", "document-properties", nullptr},
    {"cammng/webpage", "internet-web-browser", nullptr},
    {"cammng/profile", "configure", nullptr},
    {"cammng/mjpeg", "video-x-generic", nullptr},
    {"cammng/mpeg4", "video-x-generic", nullptr},
    {"cammng/h264", "video-x-generic", nullptr},
    {"cammng/mxpeg", "video-x-generic", nullptr},
    // The camera properties window's tabs ("props/<key>") and the camera
    // wizards' title pictures.
    {"props/general", "document-properties", nullptr},
    {"props/connection", "network-wired", nullptr},
    {"props/recordings", "media-record", nullptr},
    {"props/positions", nullptr, "ptz.svg"},
    {"props/activations", "system-run", nullptr},
    {"props/security", "security-high", nullptr},
    {"props/alarms", nullptr, "alarm-bell.svg"},
    {"props/imageproc", "color-management", nullptr},
    {"props/privileges", "system-users", nullptr},
    {"props/newcam", "camera-video", nullptr},
    {"props/newvirtualcam", "camera-web", nullptr},
    // The view dialog's layout keys and the layout editor's toolbar.
    {"layout/new", "list-add", nullptr},
    {"layout/delete", "edit-delete", nullptr},
    {"layout/merge", "object-group", nullptr},
    {"layout/reset", "edit-clear", nullptr},
    {"layout/undo", "edit-undo", nullptr},

    // The alarm console's tray icon (reception on and off), its menu and the
    // settings window's layout list.
    {"varneth/tray-on", nullptr, "app-varneth.svg"},
    {"varneth/tray-off", "notifications-disabled", nullptr},
    {"varneth/menu/settings", "configure", nullptr},
    {"varneth/menu/alarms", nullptr, "alarm-bell.svg"},
    {"varneth/menu/disable", "notifications-disabled", nullptr},
    {"varneth/menu/log", "view-list-details", nullptr},
    {"varneth/menu/close", "application-exit", nullptr},
    {"varneth/layout", "view-grid", nullptr},

    // The map window's toolbars.
    {"maps/back", "go-previous", nullptr},
    {"maps/forward", "go-next", nullptr},
    {"maps/up", "go-up", nullptr},
    {"maps/fullscreen", "view-fullscreen", nullptr},
    {"maps/edit", "document-edit", nullptr},
    {"maps/add", "list-add", nullptr},
    {"maps/delete", "edit-delete", nullptr},
    {"maps/newmap", "document-new", nullptr},
    {"maps/editmap", "document-properties", nullptr},
    {"maps/fix", "window-pin", nullptr},

    // The zoom window's menu: stretching, its two modes and the factors.
    {"zoom/stretch", "configure", nullptr},
    {"zoom/normal", "zoom-original", nullptr},
    {"zoom/soft", "zoom-fit-best", nullptr},
    {"zoom/2x", "zoom-in", nullptr},
    {"zoom/4x", "zoom-in-large", nullptr},
    {"zoom/8x", "zoom-all", nullptr},
    {"zoom/12x", "zoom-select", nullptr},

    // The supervision console's menus ("config", "log" and "delete" serve
    // it as they are).
    {"ombrisk/profiles", "x-office-calendar", nullptr},
    {"ombrisk/commands", "call-start", nullptr},
    {"ombrisk/ondemand", "system-run", nullptr},
    {"ombrisk/close", "application-exit", nullptr},
    {"ombrisk/open", "document-open", nullptr},
    {"ombrisk/clear", "edit-clear-list", nullptr},
    {"ombrisk/unit", "drive-harddisk", nullptr},
    {"ombrisk/warning", "dialog-warning", nullptr},
    {"ombrisk/error", "dialog-error", nullptr},
    // The server-state view's pictures of a monitor with no state yet and
    // of one without errors.
    {"ombrisk/stateunknown", "dialog-question", nullptr},
    {"ombrisk/stateok", "dialog-ok-apply", nullptr},

    // What the later windows show and no theme has.
    {"ptz", nullptr, "ptz.svg"},
    {"camera-dome", nullptr, "camera-dome.svg"},
    {"iodevice", nullptr, "io-module.svg"},
    {"salvo", nullptr, "salvo.svg"},
    {"map", nullptr, "map-pin.svg"},
};

const QHash<QString, const IconRow*>& byName()
{
    static const QHash<QString, const IconRow*> table = [] {
        QHash<QString, const IconRow*> t;
        for (const IconRow& row : kRows)
            t.insert(QString::fromLatin1(row.name), &row);
        return t;
    }();
    return table;
}

QIcon fromRow(const IconRow& row)
{
    if (row.ownFile)
        return QIcon(IconTable::ownFolder() + QString::fromLatin1(row.ownFile));
    IconTable::useFallbackTheme();
    return QIcon::fromTheme(QString::fromLatin1(row.themeName));
}

} // namespace

namespace IconTable {

std::span<const IconRow> rows() { return kRows; }

QString ownFolder() { return QStringLiteral(":/mrvwindows/icons/"); }

void useFallbackTheme()
{
    static const bool done = [] {
        // Without a desktop (offscreen, a bare X server) Qt looks only in its
        // resources: the system's icon folders join the search.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                                               QStringLiteral("icons"),
                                                               QStandardPaths::LocateDirectory))
            if (!paths.contains(folder))
                paths << folder;
        QIcon::setThemeSearchPaths(paths);
        QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        // The desktop's theme is followed by the fallback for the names it
        // lacks; without a theme nothing is looked up.
        if (QIcon::themeName().isEmpty())
            QIcon::setThemeName(QIcon::fallbackThemeName());
        return true;
    }();
    (void)done;
}

QIcon icon(const QString& key, const QString& program)
{
    const auto& table = byName();
    if (!program.isEmpty())
        if (const IconRow* row = table.value(program + QLatin1Char('/') + key))
            return fromRow(*row);
    if (const IconRow* row = table.value(key))
        return fromRow(*row);
    return {};
}

QIcon appIcon(const QString& program) { return icon(QStringLiteral("app/") + program); }

void useProgramIcon(const QString& program) { QApplication::setWindowIcon(appIcon(program)); }

} // namespace IconTable
} // namespace mrv::windows
