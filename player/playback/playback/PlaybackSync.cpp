/*
 * Coordinates the listed windows through Qt properties and invokable methods looked up by name, so
 * it needs none of their classes. The list is fixed at construction and holds bare pointers, so
 * the windows must outlive its use.
 */
#include "playback/PlaybackSync.h"

#include <QByteArray>
#include <QMetaObject>
#include <QVariant>
#include <QWidget>

namespace mrv::player {
namespace {

bool flagOf(const QWidget* w, const char* name)
{
    // A missing property gives an invalid QVariant, which converts to false.
    return w->property(name).toBool();
}

void invokeIfOffered(QWidget* w, const char* member)
{
    const QByteArray signature = QByteArray(member) + "()";
    // Looked up first because invokeMethod warns about a method the object lacks.
    if (w->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(w, member);
}

} // namespace

bool PlaybackSync::masterPlaying() const
{
    for (const QWidget* w : windows_)
        if (flagOf(w, "SyncMaster") && flagOf(w, "Playing"))
            return true;
    return false;
}

QWidget* PlaybackSync::master() const
{
    for (QWidget* w : windows_)
        if (flagOf(w, "SyncMaster"))
            return w;
    return nullptr;
}

void PlaybackSync::pauseMaster() const
{
    if (QWidget* m = master())
        invokeIfOffered(m, "PausePlayBackFromSlave");
}

void PlaybackSync::resumeMaster() const
{
    if (QWidget* m = master())
        invokeIfOffered(m, "StartPlayBackFromSlave");
}

void PlaybackSync::releaseMastersBut(const QWidget* self) const
{
    // Validity is tested, not the value: setting an undeclared property would add a dynamic one to
    // the widget.
    for (QWidget* w : windows_)
        if (w != self && w->property("SyncMaster").isValid())
            w->setProperty("SyncMaster", false);
}

} // namespace mrv::player
