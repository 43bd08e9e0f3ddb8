#pragma once
// The console's keyboard hook: Escape and Ctrl+T for the camera viewers of
// the free-floating alarm windows. Escape pressed in such a viewer reaches
// it once more as the viewer's own key (it leaves full screen and hides the
// event text box) and goes on as usual; Ctrl+T reaches it as a plain "T"
// (its event text key) and goes no further.
#include <QObject>

namespace mrv::varneth {

class KeyboardHook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace mrv::varneth
