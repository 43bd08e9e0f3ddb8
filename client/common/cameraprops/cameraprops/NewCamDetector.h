#pragma once
// The camera detector the new-camera wizard asks which make, model and MAC
// address answer at an address.
#include <QObject>
#include <QString>

#include <cstdint>

namespace mrv::client {

// What the wizard needs of a camera detector: CCamDetect in the program, a
// scripted one in tests. Exactly one of the two signals follows Detect,
// none after Cancel.
class NewCamDetector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void Detect(const QString& ip, std::int32_t port, const QString& login, const QString& password) = 0;
    virtual void Cancel() = 0;
    virtual QString Brand() const = 0;
    virtual QString Model() const = 0;
    virtual QString MAC() const = 0;

signals:
    void DetectionCompleted();
    // 2: the camera refused the login; anything else: nothing answered.
    void DetectionError(short reason);
};

} // namespace mrv::client
