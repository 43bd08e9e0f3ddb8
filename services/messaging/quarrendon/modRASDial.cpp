#include "modRASDial.h"

#include <chrono>
#include <thread>

namespace mrv::quarrendon {

modRASDial::modRASDial(std::unique_ptr<Dialer> dialer)
    : dialer_(std::move(dialer))
{
}

int modRASDial::Dial(const QString& entry, const QString& phoneNumber, const QString& user, const QString& password,
                     const QString& phonebook)
{
    entry_ = entry;
    handle_ = 0;
    if (dialer_->Dial({entry, phoneNumber, user, password, phonebook}) == 0) {
        handle_ = FindConnection(entry);
        if (handle_ > 0)
            return 0;
        dialer_->HangUp();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
    return -1;
}

bool modRASDial::IsConnected(const QString& entry)
{
    if (entry.isEmpty() && entry_.isEmpty())
        return false;
    return FindConnection(entry.isEmpty() ? entry_ : entry) > 0;
}

long modRASDial::FindConnection(const QString& entry) { return InterfaceHandle(InterfaceOf(entry)); }

void modRASDial::HangUp(long handle)
{
    if (handle <= 0 || handle != handle_ || !dialer_->holdsLink())
        return;
    dialer_->HangUp();
    handle_ = 0;
}

} // namespace mrv::quarrendon
