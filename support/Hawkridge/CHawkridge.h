#pragma once
// CHawkridge: what a camera model can do, looked up in the camera model
// database file HAWKRIDGE.BIN (read once per process by the first object).
// Set Brand and Model, call LoadProperties, read the properties.
// Texts are UTF-8 (the file's Windows-1252 text is converted when loaded).
#include "ModelRecord.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace mrv::hawkridge {

enum EnmCameraCapabilities : std::int16_t {
    AccActivation = 1, AccRecording = 2, AccCallSMS = 4, AccMotion = 8, AccPopUp = 16,
    AccEvent = 32, AccAccessCtrl = 64, AccEMail = 128, AccFTP = 256,
};
enum STREAMCAPABILITIES : std::int32_t { SC_FR = 1, SC_RESOLUTION = 2, SC_QUALITY = 4, SC_MULTIENCODER = 8 };
enum GENERALCAPABILITIES : std::int32_t { GC_ALARMS = 1, GC_PRESETSINCAM = 2, GC_PRESETSINPC = 4 };

class CHawkridge {
public:
    CHawkridge();

    std::vector<std::string> GetAvailableCameras() const;

    void setBrand(const std::string& brand);
    void setModel(const std::string& model);
    const std::string& Brand() const;
    const std::string& Model() const;
    void LoadProperties();

    std::int16_t MaxFR(std::uint8_t p_Std = 0) const;
    bool HasPTZ() const;
    std::int32_t MaxPAN() const { return 0; }
    std::int32_t MinPAN() const { return 0; }
    std::int32_t MaxTILT() const { return 0; }
    std::int32_t MinTILT() const { return 0; }
    std::int32_t MaxZOOM() const { return 0; }
    std::int32_t MinZOOM() const { return 0; }
    std::int16_t NumOfCams() const;
    std::string Resolutions(std::uint8_t p_Std = 0) const;
    std::uint8_t HTTPAPIVersion() const;
    std::int16_t IconNumber() const;
    const std::string& AdminURL() const;
    bool InvertOutput() const;
    bool InvertInput() const;
    std::int16_t OutputPulseLen() const;
    const std::string& InittabProgs() const;
    bool Use2Dirs() const;
    bool FWDepend() const;
    const std::string& ProgPath() const;
    bool HasIO() const;
    std::int16_t Capabilities() const;
    bool HasMPEG2() const;
    bool HasMPEG4() const;
    bool HasMJPEG() const;
    bool HasBuiltInAudio() const;
    std::int16_t PortCam() const;
    bool HasBackLight() const;
    bool HasIrCutFilter() const;
    bool HasIrLight() const;
    std::int16_t Encoders() const;
    bool HasH264() const;
    bool HasMxPEG() const;
    bool HasMulticast() const;
    std::int32_t MJPEGCapabilities() const;
    std::int32_t MPEG4Capabilities() const;
    std::int32_t H264Capabilities() const;
    std::int32_t MxPEGCapabilities() const;
    std::int32_t GenCapabilities() const;
    bool HasH265() const;
    std::int32_t H265Capabilities() const;

    // The database file every object of the process reads: HAWKRIDGE.BIN in
    // the folder of the Hawkridge library unless overridden (tools and tests);
    // overriding drops what was loaded so the next object reads the new file.
    // An empty path names the default file again.
    static std::filesystem::path databaseFile();
    static void setDatabaseFile(const std::filesystem::path& file);

    // Whether the last LoadProperties found the model in the database.
    bool Found() const { return found_; }

private:
    ModelRecord r_; // every property; its brand and model are also the lookup keys
    bool found_ = false;
};

} // namespace mrv::hawkridge
