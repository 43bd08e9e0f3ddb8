#pragma once
// The security page: the access password of a camera or an I/O device (the
// record's RS), typed twice. The stored password is never shown: both boxes
// start empty, an untouched page leaves it as stored, and an edited page
// stores what the equal boxes hold (both empty clears it).
#include "cameraprops/PropertyPage.h"

class QLabel;
class QLineEdit;

namespace mrv::client {

class SecurityPage : public PropertyPage {
    Q_OBJECT
public:
    explicit SecurityPage(QWidget* parent = nullptr);

    QLabel* Label1 = nullptr;
    QLineEdit* txt_pass = nullptr;
    QLineEdit* txt_conf = nullptr;

    // The longest access password the record holds.
    static constexpr int kMaxLength = 16;

    // Whether the operator typed into either box since the binding.
    bool edited() const { return edited_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void bindCam(mrv::brennix::C_DBCam& record) override;
    bool servesDevices() const override { return true; }
    void bindDev(mrv::brennix::C_DBIODevice& record) override;
    std::int16_t collectCam(mrv::brennix::C_DBCam& record) override;
    std::int16_t collectDev(mrv::brennix::C_DBIODevice& record) override;

private:
    void clearBoxes();
    // The password to store: RS as it is (untouched page), the new text, or
    // nothing when the boxes differ (after the message).
    std::optional<QString> collect(const QString& stored);

    QString objectWord_;
    QString objectName_;
    bool edited_ = false;
};

} // namespace mrv::client
