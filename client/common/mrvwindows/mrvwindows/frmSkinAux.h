#pragma once
// The hidden skin window every desktop program of the suite loads: the skin
// file "morvane.skn" of the installation folder is a style sheet applied to
// the whole program; its image list gives dialogs their small button
// pictures by key.
#include <QIcon>
#include <QStringList>
#include <QWidget>

namespace mrv::windows {

class frmSkinAux : public QWidget {
    Q_OBJECT
public:
    // Loads the hidden window (once) and applies the skin when the file is
    // there; Unload drops it.
    static void Load();
    static void Unload();
    static frmSkinAux* instance();
    // Picture keys, in image order.
    static const QStringList& ImageKeys();
    // The picture of a key (the icon table's row of that name); null for
    // a key not in the list.
    QIcon imlImages(const QString& key) const;
    // The style sheet applied, empty without a skin file.
    QString skin() const { return skin_; }

private:
    frmSkinAux();
    QString skin_;
};

} // namespace mrv::windows
