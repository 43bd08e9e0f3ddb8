#pragma once
// Camera models of the page tests, written as the model database file the
// process reads while the object lives; the installed database again after.
#include "TestSupport.h"

#include "CHawkridge.h"

#include <string>
#include <vector>

namespace mrv::cameraprops::test {

// One model line: brand, model, resolutions of both standards, then fields by
// number (see the database's field list).
inline std::string model(const std::string& brand, const std::string& name, std::map<int, std::string> fields = {})
{
    fields.emplace(3, "1");
    fields.emplace(4, "CIF=352x288*4CIF=704x576*2");
    fields.emplace(5, "CIF=352x240*#20205=704x480*2");
    fields.emplace(6, "25");
    fields.emplace(7, "30");
    fields[0] = brand;
    fields[1] = name;
    return quillon_test::modelLine(fields);
}

class Models {
public:
    explicit Models(const std::vector<std::string>& lines) : db_(lines) {}
    ~Models() { mrv::hawkridge::CHawkridge::setDatabaseFile({}); }
    Models(const Models&) = delete;
    Models& operator=(const Models&) = delete;

private:
    quillon_test::ModelDatabase db_;
};

// Fields of the codecs (flags 11-17) and their capabilities (30-35).
enum Field { M2 = 11, M4 = 12, H264 = 13, MJPEG = 15, MXPEG = 16, MULTICAST = 17,
             CAPS_MJPEG = 30, CAPS_M4 = 31, CAPS_H264 = 32, CAPS_MX = 34, ENCODERS = 35 };

// H.264 on three encoders with multicast beside MJPEG with every setting.
inline std::string tripleEncoderModel()
{
    return model("AXIS", "Triple", {{H264, "1"}, {MJPEG, "1"}, {MULTICAST, "1"}, {CAPS_MJPEG, "7"}, {CAPS_H264, "13"},
                                    {ENCODERS, "3"}});
}

} // namespace mrv::cameraprops::test
