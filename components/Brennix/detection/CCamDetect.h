#pragma once
// CCamDetect: finds the make (driver brand key), model and MAC address of
// the IP camera at an address. For each make in turn it asks the camera
// driver (C_Cam) for its model request, has the camera query control carry
// it out, and reads the answer with the make's rules (BrandProbes); a model
// it accepts is followed by the make's MAC request. Transport errors steer
// the search (a silent address, a refused port, a server that speaks no
// HTTP); a refused login (401) ends it at once. Each make and sub-step is
// tried at most once per detection, so the search always ends.
//
// Detect starts a detection and returns at once; exactly one of
// DetectionCompleted and DetectionError(Reason) follows on this object's
// thread (Reason 2: the camera refused the login; 0: anything else), none
// after Cancel. A MAC the address table does not know is empty. Camera
// passwords are never written to any trace.
#include "detection/CDetectBase.h"

#include <set>
#include <utility>

namespace mrv::quillon {
class C_Cam;
}

namespace mrv::brennix {

class C_MacCam;

namespace detection {
struct Answer;
}

class CCamDetect : public CDetectBase {
public:
    explicit CCamDetect(QObject* parent = nullptr);
    ~CCamDetect() override;

    // Of the driver of the latest attempt ("" before the first Detect).
    QString Brand() const;
    QString Model() const;

    void Detect();

protected:
    void answerReady() override { processAnswer(m_Stage); }
    void requestFailed(std::int32_t code, std::int32_t info) override { failureRules(code, info); }

private:
    void startBrand(std::int16_t brand, int step);
    void sendRequest(int stage);
    void processAnswer(int stage);
    void failureRules(std::int32_t code, std::int32_t info);
    QString macFromTable();
    detection::Answer answer();

    std::unique_ptr<quillon::C_Cam> m_Cam;
    std::unique_ptr<C_MacCam> m_MacCam;
    std::int16_t m_BrandIdx = 0;
    int m_Step = 0;
    int m_Stage = 0;
    std::int32_t m_queryBrand = 0;
    std::set<std::pair<std::int16_t, int>> m_tried;
};

} // namespace mrv::brennix
