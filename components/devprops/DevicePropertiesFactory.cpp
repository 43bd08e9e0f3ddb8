/*
 * Adapts the device-model library to the database layer's device interface: the installed factory
 * hands out objects that pass each call straight to a CGavrel of their own.
 */
#include "mrv/devprops/DevicePropertiesFactory.h"

#include "camera/IODeviceProperties.h"

#include "Gavrel/CGavrel.h"

#include <memory>

namespace mrv::devprops {
namespace {

class GavrelProperties : public brennix::IODeviceProperties {
public:
    void setBrand(const std::string& brand) override { props_.setBrand(brand); }
    void setModel(const std::string& model) override { props_.setModel(model); }
    void LoadProperties() override { props_.LoadProperties(); }

    // The getters are const, so they cannot trigger LoadProperties() themselves; they return
    // whatever props_ holds at that moment.
    std::int16_t IconNumber() const override { return props_.IconNumber(); }
    std::int16_t ModuleCount() const override { return props_.ModuleCount(); }
    std::int16_t FirstModule() const override { return props_.FirstModule(); }
    std::int16_t InputsPerModule() const override { return props_.InputsPerModule(); }
    std::int16_t FirstInput() const override { return props_.FirstInput(); }
    std::int16_t OutputCount() const override { return props_.OutputCount(); }
    std::string Brand() const override { return props_.Brand(); }
    std::string AdminURL() const override { return props_.AdminURL(); }

private:
    // Held by value: a brand or model set on one object does not reach another's.
    gavrel::CGavrel props_;
};

} // namespace

void InstallDevicePropertiesFactory()
{
    // The lambda captures nothing, so it stays valid after this function returns.
    brennix::setIODevicePropertiesFactory([] { return std::make_shared<GavrelProperties>(); });
}

} // namespace mrv::devprops
