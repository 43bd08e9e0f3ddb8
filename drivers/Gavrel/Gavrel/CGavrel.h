#pragma once
// CGavrel: what a model of network I/O device looks like: how many modules it
// has and how modules and I/O points are numbered. Set Brand and Model, call
// LoadProperties, read the properties. A model this library does not know
// reads 0 everywhere, and callers that divide by PointsPerModule must refuse.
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
    // Inputs, and outputs, per module.
    std::int16_t PointsPerModule() const { return pointsPerModule_; }
    std::int16_t FirstPoint() const { return firstPoint_; }
    bool RisingEdge() const { return risingEdge_; }
    bool FallingEdge() const { return fallingEdge_; }
    std::int16_t IconNumber() const { return iconNumber_; }
    // Path of the model's administration web page ("" when it has none).
    const std::string& AdminURL() const { return adminURL_; }

private:
    std::string brand_, model_;
    std::int16_t moduleCount_ = 0, firstModule_ = 0, pointsPerModule_ = 0, firstPoint_ = 0, iconNumber_ = 0;
    bool risingEdge_ = false, fallingEdge_ = false;
    std::string adminURL_;
};

} // namespace mrv::gavrel
