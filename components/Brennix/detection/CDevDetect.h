#pragma once
// CDevDetect: the make ("MOXA", the only one), model and MAC address of the
// network I/O device at an address, through the I/O device driver
// (C_IODevice) and the camera query control. Detect returns at once;
// exactly one of DetectionCompleted and DetectionError(Reason) follows
// (Reason 2: the device refused the login), none after Cancel. A device
// identified whose MAC request fails still completes, with an empty MAC; a
// transport error ends the detection.
#include "detection/CDetectBase.h"

namespace mrv::quillon {
class C_IODevice;
}

namespace mrv::brennix {

class CDevDetect : public CDetectBase {
public:
    explicit CDevDetect(QObject* parent = nullptr);
    ~CDevDetect() override;

    QString Brand() const;
    QString Model() const;

    void Detect();

protected:
    void answerReady() override;
    void requestFailed(std::int32_t code, std::int32_t info) override;

private:
    void sendRequest(int stage);

    std::unique_ptr<quillon::C_IODevice> m_Dev;
    int m_Stage = 0;
};

} // namespace mrv::brennix
