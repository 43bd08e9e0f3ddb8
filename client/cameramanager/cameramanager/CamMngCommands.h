#pragma once
// The camera manager's commands: opening cameras and devices, properties and
// web pages, the manager's own clipboard and drag records, deletion and the
// new-item commands. The database work takes the connection, the user and
// the items it acts on (their codes, texts and list images), so that it runs
// and is tested without the window; what a command needs of the program
// around it (viewers, windows, prompts, message boxes, the user log) comes
// through Hooks, which the window fills.
//
// Every value reaches the database as a bound value. Each command checks the
// user's right on its object when it runs (no right is remembered from the
// last fill of the lists), and writes its user-log entry only after the
// action succeeded.
#include "cameramanager/Clipboard.h"
#include "cameramanager/Hooks.h"
#include "cameramanager/User.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <optional>

class QMimeData;

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::cammng {

using mrv::brennix::C_DBConnection;

// ---------------------------------------------------------------------------
// Items and rights

// Image numbers of the lists: a view (in the groups list, and in the camera
// list while a salvo is shown), the default camera picture of a model the
// model database lacks, a salvo; devices show one of two pictures; every
// other image is a camera model's picture.
inline constexpr int kViewImage = 1;
inline constexpr int kDefaultCameraImage = 2;
inline constexpr int kSalvoImage = 27;
inline bool IsDeviceImage(int image) { return image == 51 || image == 167; }
inline bool IsViewImage(int image) { return image == kViewImage; }
// A camera-list item that is neither a view nor a device is a camera, the
// default picture (2) of a model missing from the model database included.
inline bool IsCameraImage(int image) { return !IsViewImage(image) && !IsDeviceImage(image); }

// One item of a list as the commands see it: its code (the tag), its text
// and its image number.
struct ListItem {
    std::int16_t code = 0;
    QString text;
    int image = 0;
};

// Object kinds of the per-object privileges (objpriv.ObjType).
enum class ObjectKind : std::uint8_t { Camera = 1, Device = 2, View = 3, Salvo = 4 };

// Privilege bits the manager tests: deletion, properties and web pages.
inline constexpr std::int32_t kDeleteRight = 1;
inline constexpr std::int32_t kPropertiesRight = 2;

// The user's privilege word on one object, read now: the user's objpriv row
// for it on databases that keep them (version 70 on), else the rights word.
std::int32_t ObjectPrivileges(C_DBConnection& connection, const User& user, ObjectKind kind, std::int32_t code);
// Root always; anyone else needs `bit` in the object's privilege word.
bool HasRight(C_DBConnection& connection, const User& user, ObjectKind kind, std::int32_t code, std::int32_t bit);

// ---------------------------------------------------------------------------
// Access passwords

// The unlock list of the program run: keys of objects whose access password
// was entered correctly ("C" camera, "I" device, "G" view, "S" salvo, the
// code, "#", the stored password, so a changed password no longer matches).
bool IsUnlocked(const QString& key);
void AddUnlocked(const QString& key);
void ForgetUnlocked();
QString UnlockKey(QChar kind, std::int32_t code, const QString& password);

// Whether the typed password is the stored one, compared without an early
// end (its time tells nothing of where they differ).
bool SamePassword(const QString& typed, const QString& stored);

enum class Access {
    Open,     // nothing to ask (root, logins off, no password, unlocked)
    Accepted, // the right password was typed
    Refused,  // a wrong password (or the prompt abandoned)
    Missing,  // the object's row is gone
};
// The access check of one camera ('C', table ref) or device ('I', table
// netzemb). With `useUnlockList` an unlocked object is not asked and an
// accepted one is remembered.
Access CheckAccess(C_DBConnection& connection, const User& user, QChar kind, std::int16_t code, const Hooks& hooks,
                   bool useUnlockList);
// Counts a refused password: the first two in a row only count, the third
// and every later one write event 5066 with `logText`.
void CountRefusal(std::int16_t& failures, const Hooks& hooks, const QString& logText);

// ---------------------------------------------------------------------------
// Opening

// The viewer's mode byte of a stream code of the "CamVideo" keys and an
// encoder index (encoder in the high four bits): nullopt for an unknown code
// or an encoder from 16 up.
std::optional<std::uint8_t> StreamMode(const QString& streamCode, int encoder);
// The user-log label of a stream code ("H264 Multicast" for H264MC).
QString StreamLogLabel(const QString& streamCode);

// "CamVideo#<code>#<encoder>": opens `camera` in a new viewer with that
// stream. The password is asked every time (the unlock list is not used).
// True when a viewer showed it.
bool OpenCamWithStream(C_DBConnection& connection, const User& user, const Hooks& hooks, const ListItem& camera,
                       const QString& key, std::int16_t& failures);
// "CamProfile#<position>": opens `camera` with its connection profile at that
// position (from 1); `profileName` is the menu item's caption.
bool OpenCamWithProfile(C_DBConnection& connection, const User& user, const Hooks& hooks, const ListItem& camera,
                        const QString& key, const QString& profileName, std::int16_t& failures);
// A double click on a camera or device item (views are entered by the
// window): true when it was shown.
bool OpenItem(C_DBConnection& connection, const User& user, const Hooks& hooks, const ListItem& item,
              std::int16_t& failures);
// Opens every camera and device of the list, each in a new viewer: the
// number opened. A refused password or a row gone skips only that item.
int OpenAllItems(C_DBConnection& connection, const User& user, const Hooks& hooks, const QList<ListItem>& items);

// ---------------------------------------------------------------------------
// Properties, web pages, camera in view

// "http://host:port/path" when host and port (1 to 65535) make a valid
// address; credentials written into the host are dropped. nullopt otherwise.
std::optional<QUrl> PageUrl(const QString& host, std::int32_t port, const QString& path);
// The administration page of a camera or device row: nullopt when the row
// is gone or its address is no valid one.
std::optional<QUrl> CameraPageUrl(C_DBConnection& connection, std::int16_t camera);
std::optional<QUrl> DevicePageUrl(C_DBConnection& connection, std::int16_t device);

// The web page command of a camera or device item: the right (value 2),
// then the page, then the user log. True when the page was handed on.
bool OpenPage(C_DBConnection& connection, const User& user, const Hooks& hooks, ObjectKind kind,
              const ListItem& item);
// The properties window of a camera, device, view or salvo (code and name
// of the object): the right, the window, the user log.
bool OpenProperties(C_DBConnection& connection, const User& user, const Hooks& hooks, ObjectKind kind,
                    std::int16_t code, const QString& name);

// Changes a camera's profile and/or position inside a view, in one
// transaction: 0, or -1 when nothing changed.
std::int16_t UpdateCamInView(C_DBConnection& connection, std::int16_t view, std::int16_t camera,
                             std::optional<std::int16_t> profileId, std::optional<std::int32_t> position);
// The camera-in-view command: the view's right (value 2), the dialog, the
// update. `position` and `profileName` are what the list shows for the
// camera, `itemCount` the number of items in the camera list.
bool EditCamInView(C_DBConnection& connection, const User& user, const Hooks& hooks, std::int16_t view,
                   const QString& viewName, const ListItem& camera, std::int32_t position,
                   const QString& profileName, std::int32_t itemCount);

// ---------------------------------------------------------------------------
// Clipboard and drag

// Copy or cut of the selected camera-list items (cameras and devices) shown
// for view `curGrp` (-1 "General") named `groupText`. False when refused.
bool CopyItems(Clipboard& clip, const User& user, const Hooks& hooks, const QList<ListItem>& selected,
               std::int16_t curGrp, const QString& groupText, bool cut);
// Copy of the selected views; `srcSalvo` the salvo shown, else -1.
bool CopyViews(Clipboard& clip, const User& user, const Hooks& hooks, const QList<ListItem>& selected,
               std::int16_t srcSalvo);
// Places the clipboard's cameras and devices in view `target` (named
// `targetName`), in one transaction: those that still exist and are not in
// the view yet, cameras after the view's last position; a cut then takes
// them out of their source view. 0, -1 when nothing was placed (refused,
// nothing to paste, or the transaction failed).
std::int16_t PasteItems(C_DBConnection& connection, const Clipboard& clip, const User& user, const Hooks& hooks,
                        std::int16_t target, const QString& targetName);
// Places the clipboard's views in salvo `salvo`, in one transaction; views
// already in it or gone are skipped. 0 or -1 as PasteItems.
std::int16_t PasteViews(C_DBConnection& connection, const Clipboard& clip, const User& user, const Hooks& hooks,
                        std::int16_t salvo, const QString& salvoName);

// Drag records: a camera-list item travels as 2320 bytes under the camera
// format, a groups-list entry as 1806 bytes under the view format: the
// process id (32-bit), the code (16-bit), the name (256 bytes, padded with
// blanks), the rest zero; little-endian, names in Windows-1252.
enum class DragKind { Camera, View };
inline constexpr int kCameraRecordSize = 2320;
inline constexpr int kViewRecordSize = 1806;
inline constexpr int kRecordNameSize = 256;
QByteArray DragRecord(DragKind kind, std::uint32_t processId, std::int16_t code, const QString& name);
struct DragRecordFields {
    std::uint32_t processId = 0;
    std::int16_t code = 0;
    QString name; // blanks at the end removed
};
// nullopt when `bytes` is no record of that kind.
std::optional<DragRecordFields> ReadDragRecord(DragKind kind, const QByteArray& bytes);
// The data a drag of `item` offers: the record under its registered format
// (with this process's id) and the item's text. The window offers no record
// for a salvo entry, whose tag is no number.
QMimeData* DragData(DragKind kind, const ListItem& item);

// ---------------------------------------------------------------------------
// Deleting

// Remove cameras, devices, a view or a salvo from the installation with
// every row that refers to them, in one transaction that the first failed
// statement rolls back (statements on tables this database lacks are left
// out). 0, or -1 when nothing changed.
std::int16_t DeleteCameras(C_DBConnection& connection, const QList<std::int16_t>& cameras);
std::int16_t DeleteDevices(C_DBConnection& connection, const QList<std::int16_t>& devices);
std::int16_t DeleteViews(C_DBConnection& connection, std::int16_t view);
std::int16_t DeleteSalvo(C_DBConnection& connection, std::int16_t salvo);
// Take one camera or device out of a view (the cameras behind it close up
// their positions), or one view out of a salvo; one transaction each. 0, -1
// when it was not there or the transaction failed.
std::int16_t RemoveCamFromView(C_DBConnection& connection, std::int16_t view, std::int16_t camera);
std::int16_t RemoveDevFromView(C_DBConnection& connection, std::int16_t view, std::int16_t device);
std::int16_t RemoveVrFromSalvo(C_DBConnection& connection, std::int16_t salvo, std::int16_t view);

// The delete commands. `caption` titles the question. True when something
// was deleted.
// The selected camera-list items: from the installation under "General"
// (curGrp -1), from view curGrp (named `groupText`) otherwise.
bool DeleteItems(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                 const QList<ListItem>& selected, std::int16_t curGrp, const QString& groupText);
// The view selected in the groups list.
bool DeleteViewItem(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                    const ListItem& view);
// Views selected in the camera list out of salvo `salvo` named `salvoName`.
bool DeleteViewsFromSalvo(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                          std::int16_t salvo, const QString& salvoName, const QList<ListItem>& selected);
// The salvo selected in the groups list (its code and text).
bool DeleteSalvoItem(C_DBConnection& connection, const User& user, const Hooks& hooks, const QString& caption,
                     std::int16_t salvo, const QString& salvoName);

// ---------------------------------------------------------------------------
// New items

enum class NewItem { Camera, VirtualCamera, View, Salvo, Device };
// Menu keys "NewCam", "NewVirtualCam", "NewGroup", "NewSalvo", "NewZEMB";
// nullopt for any other key.
std::optional<NewItem> NewItemOfKey(const QString& key);
// The rights word's bit 1 (or root), then the creation window, then the
// user log. True when the window was shown.
bool StartNew(NewItem item, const User& user, const Hooks& hooks);

} // namespace mrv::client::cammng
