#pragma once
// What the I/O device record needs of the device-properties object: set the
// brand, set the model, load the properties of that brand and model. Brennix
// owns this interface; the object itself comes from above (the library of
// the device models, `drivers/Gavrel`), through a factory the program sets,
// so that the database components link no driver library.
#include <functional>
#include <memory>
#include <string>

namespace mrv::brennix {

class IODeviceProperties {
public:
    virtual ~IODeviceProperties() = default;
    virtual void setBrand(const std::string& brand) = 0;
    virtual void setModel(const std::string& model) = 0;
    virtual void LoadProperties() = 0;
};

using IODevicePropertiesFactory = std::function<std::shared_ptr<IODeviceProperties>()>;

// The factory of every record's properties object created on first use;
// without one, the object keeps brand and model and loads nothing.
void setIODevicePropertiesFactory(IODevicePropertiesFactory factory);

} // namespace mrv::brennix
