#pragma once
// One requested SMS (CmdType 1) or voice call (any other CmdType).
#include <QString>

#include <cstdint>

namespace mrv::messaging {

struct c_SMS {
    std::uint8_t CmdType = 0;
    QString PhoneNum;
    QString SMSMsg;
    std::int32_t tmout = 0;   // seconds left before the item is queued again
    std::int16_t attempts = 0; // times the item has been started
    QString from;              // the sender's address: its share of the queue
};

} // namespace mrv::messaging
