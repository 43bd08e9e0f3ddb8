/*
 * Keeps one hidden window that reads the skin file when created, applies it to the application and
 * hands out pictures by key.
 */
#include "mrvwindows/frmSkinAux.h"

#include "mrvwindows/IconTable.h"

#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QFile>
#include <QPointer>

namespace mrv::windows {
namespace {
// Turns null when the window is deleted, by Unload or otherwise, so Load can create a new one and
// a second Unload does nothing.
QPointer<frmSkinAux> gSkin;
} // namespace

frmSkinAux::frmSkinAux()
{
    setWindowTitle(QStringLiteral("SkinAux"));
    const QString file =
        QString::fromStdString(mrv::platform::InstallationFolder::path("\\morvane.skn").string());
    QFile skin(file);
    // If the file cannot be opened, skin_ stays empty and the application's style sheet is left
    // untouched.
    if (skin.open(QIODevice::ReadOnly)) {
        skin_ = QString::fromUtf8(skin.readAll());
        if (qApp)
            qApp->setStyleSheet(skin_);
    }
}

void frmSkinAux::Load()
{
    if (!gSkin)
        gSkin = new frmSkinAux;
}

void frmSkinAux::Unload() { delete gSkin.data(); }

frmSkinAux* frmSkinAux::instance() { return gSkin; }

const QStringList& frmSkinAux::ImageKeys()
{
    static const QStringList keys{"arrowdown", "arrowleft", "arrowright", "arrowup", "del",  "save",
                                  "find",      "car",       "barcode",    "iv",      "plaintext", "binarytext",
                                  "rec",       "cam",       "alarm",      "sched",   "sup",  "user"};
    return keys;
}

QIcon frmSkinAux::imlImages(const QString& key) const
{
    // The list decides, not the icon table: a key outside it gives a null icon.
    if (!ImageKeys().contains(key))
        return {};
    return IconTable::icon(key);
}

} // namespace mrv::windows
