#include "ZEMBControl.h"

#include "ServiceDb.h"
#include "ctrlRecording.h"
#include "mrv/vzemb/ModuleSettings.h"

namespace mrv::corrimar {

ZEMBControl::ZEMBControl(const ServiceEnv& env, FanOut fanOut, QObject* parent)
    : QObject(parent)
    , env_(env)
    , fanOut_(std::move(fanOut))
{
    control_.OnNewState = [this](const QString& state, int) { OnNewState(state); };
}

ZEMBControl::FanOut ZEMBControl::toControls(std::function<std::vector<recording::ctrlRecording*>()> controls)
{
    return [controls = std::move(controls)](const QString& outputs) {
        for (recording::ctrlRecording* c : controls())
            if (c)
                c->SetZEMBState(outputs);
    };
}

void ZEMBControl::StartZEMBControl()
{
    // Where the module listens and its login are the module's own settings.
    const vzemb::ModuleSettings module = vzemb::ModuleSettings::read();
    control_.setNetworkTimeout(10000);
    control_.setReconnect(true);
    control_.setUsername(QString::fromStdString(module.user));
    control_.setPassword(QString::fromStdString(module.password));
    control_.setURL(QString::fromStdString(module.baseUrl()) + QLatin1String(kStatePath));
    control_.Play();
    env_.debug(QStringLiteral("StartZEMBControl ") + control_.URL());
}

void ZEMBControl::OnNewState(const QString& state)
{
    PassOutputState(GetParam(state, QStringLiteral("OUTPUTS")));
}

void ZEMBControl::PassOutputState(const QString& outputs)
{
    if (outputs == lastOutputState_)
        return;
    if (fanOut_)
        fanOut_(outputs);
    lastOutputState_ = outputs;
}

} // namespace mrv::corrimar
