#pragma once
// The output activations pop-up of the live viewer: the camera's stored
// activations (name and the value its device is sent); it only reports the
// one chosen, and the viewer sends it.
#include "liveviewer/PopupPickList.h"

#include <QString>

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client {

class frmActivations : public PopupPickList {
    Q_OBJECT
public:
    explicit frmActivations(QWidget* parent = nullptr);
    // Keeps the record and lists its activations (none: nothing happens).
    void DBCam(mrv::brennix::C_DBCam* record);
    QListWidget* lvwActivations() const { return list(); }

signals:
    // The value to send for the chosen activation, and its entry's text.
    void ActClick(const QString& activation, const QString& entryText);

protected:
    void picked(QListWidgetItem* entry) override;
};

} // namespace mrv::client
