#pragma once
// The VPN client service's body: on a timer it looks up the platform, asks it
// for the VPN server of this installation, dials the entry MORVANE to it and,
// once the link is up, registers the installation with the platform inside
// the VPN. A platform that does not know the installation ("UNKNOWN") gets a
// pre-registration first: the platform address itself is dialled, the
// registration sent there, the link hung up, and the server asked again.
//
// Every tick runs on the owner's thread; dialling and requests block it, so
// ticks never overlap. After MAXNUM + 1 failed ticks in a row the ticks slow
// down to one every five minutes (they never stop for good) until a tick
// finds the link up again.
#include "SmsLog.h"
#include "VpnSettings.h"
#include "modRASDial.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::quarrendon {

class frmContainer : public QObject {
    Q_OBJECT
public:
    static constexpr int MAXNUM = 50;
    static constexpr int kTickMs = 5000;
    static constexpr int kBackoffMs = 300000;
    static constexpr const char* kEntry = "MORVANE";
    static constexpr const char* kPhonebook = "morvane.vpn";

    frmContainer(messaging::SmsLog& log, VpnSettings settings, std::unique_ptr<Dialer> dialer,
                 QObject* parent = nullptr);
    ~frmContainer() override;

    // The start request: the first tick follows at once.
    void Start();
    // The unload: hangs up this service's own link, logs "End".
    void Unload();
    // One tick of the timer.
    void tmrStart_Timer();

    std::int16_t tickCount() const { return m_TickCount; }
    bool registered() const { return m_Registered; }
    bool preRegistered() const { return m_PreRegistered; }
    int interval() const { return tmrStart.interval(); }
    modRASDial& ras() { return ras_; }

private:
    enum class End { Done, Failure };
    End tick(falloway::CCamQuery& query);
    End prepare();
    End registerOverLink(falloway::CCamQuery& query);
    End lookUpAndDial(falloway::CCamQuery& query);
    QString request(falloway::CCamQuery& query, const QString& url);
    void log(const QString& text);

    messaging::SmsLog& log_;
    VpnSettings settings_;
    modRASDial ras_;
    QTimer tmrStart;
    bool unloaded_ = false;
    bool backedOff_ = false;

    std::int16_t m_TickCount = 0;
    bool m_Prepared = false;
    QString m_PubPassword;
    std::int32_t m_PubPort = 900;
    std::int32_t m_PlatformURLPort = 0;
    bool m_PreRegistering = false;
    bool m_PreRegistered = false;
    bool m_Registered = false;
};

} // namespace mrv::quarrendon
