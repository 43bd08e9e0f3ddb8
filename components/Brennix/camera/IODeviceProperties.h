#pragma once
// What the I/O device record needs of the device-properties object: set the
// brand, set the model, load the properties of that brand and model. Brennix
// owns this interface; the object itself comes from above (the library of
// the device models, `drivers/Gavrel`), through a factory the program sets,
// so that the database components link no driver library.
//
// Callers set the brand, then the model, load, and only then read. Reads of
// an object that knows no such model give 0 and empty texts; callers that
// divide by InputsPerModule check it first.
#include <cstdint>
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

    // The model's picture in the model icon lists (counted from 1).
    virtual std::int16_t IconNumber() const { return 0; }
    virtual std::int16_t ModuleCount() const { return 0; }
    // The number shown for the first module; input names are stored under
    // (module index + FirstModule) * InputsPerModule + input.
    virtual std::int16_t FirstModule() const { return 0; }
    // Ports per module, taken for inputs and for outputs alike.
    virtual std::int16_t InputsPerModule() const { return 0; }
    virtual std::int16_t FirstInput() const { return 0; }
    // Outputs of the device, numbered from 0 over all its modules.
    virtual std::int16_t OutputCount() const { return 0; }
    // The brand set.
    virtual std::string Brand() const { return {}; }
    // Path of the device's own web page after "http://address:port".
    virtual std::string AdminURL() const { return {}; }
};

using IODevicePropertiesFactory = std::function<std::shared_ptr<IODeviceProperties>()>;

// The factory of every record's properties object created on first use;
// without one, the object keeps brand and model and loads nothing.
void setIODevicePropertiesFactory(IODevicePropertiesFactory factory);

} // namespace mrv::brennix
