#pragma once
// The stand-in page of a properties window for a page whose own window is
// not built yet.
#include "cameraprops/PropertyPage.h"

#include <QString>

namespace mrv::client {

// A page whose own window is not built yet: it binds, shows its caption and
// answers 0 without changing the record.
class PlaceholderPage : public PropertyPage {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& name, QWidget* parent = nullptr);

protected:
    bool servesDevices() const override { return true; }
    std::int16_t collectCam(mrv::brennix::C_DBCam&) override { return 0; }
};

} // namespace mrv::client
