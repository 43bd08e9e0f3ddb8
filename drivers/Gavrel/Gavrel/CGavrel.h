#pragma once
// CGavrel: what a model of network I/O device looks like: how many modules it
// has and how modules and I/O points are numbered. Set Brand and Model, call
// LoadProperties, read the properties. A model this library does not know
// reads 0 everywhere, and callers that divide by InputsPerModule must refuse.
#include <cstdint>
#include <string>

namespace mrv::gavrel {

class CGavrel {
public:
    void setBrand(const std::string& brand) { brand_ = brand; }
    void setModel(const std::string& model) { model_ = model; }
    const std::string& Brand() const { return brand_; }
    const std::string& Model() const { return model_; }

    // Brand and model are matched without regard to case.
    void LoadProperties();

    std::int16_t ModuleCount() const { return moduleCount_; }
    std::int16_t FirstModule() const { return firstModule_; }
    // Ports per module, taken for inputs and for outputs alike.
    std::int16_t InputsPerModule() const { return inputsPerModule_; }
    // The number shown for the first input of a module.
    std::int16_t FirstInput() const { return firstInput_; }
    // Outputs of the whole device, numbered from 0 over its modules.
    std::int16_t OutputCount() const { return outputCount_; }
    bool RisingEdge() const { return risingEdge_; }
    bool FallingEdge() const { return fallingEdge_; }
    std::int16_t IconNumber() const { return iconNumber_; }
    // Path of the model's administration web page ("" when it has none).
    const std::string& AdminURL() const { return adminURL_; }

private:
    std::string brand_, model_;
    std::int16_t moduleCount_ = 0, firstModule_ = 0, inputsPerModule_ = 0, firstInput_ = 0, outputCount_ = 0,
                 iconNumber_ = 0;
    bool risingEdge_ = false, fallingEdge_ = false;
    std::string adminURL_;
};

} // namespace mrv::gavrel
