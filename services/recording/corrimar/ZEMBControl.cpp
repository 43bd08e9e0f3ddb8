#include "ZEMBControl.h"

#include "ctrlRecording.h"
#include "mrv/platform/Registry.h"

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
    const platform::Registry registry;
    control_.setNetworkTimeout(10000);
    control_.setReconnect(true);
    control_.setUsername(
        QString::fromStdString(registry.readString(platform::kSuiteKey, kUserSetting, kDefaultUser)));
    control_.setPassword(
        QString::fromStdString(registry.readString(platform::kSuiteKey, kPasswordSetting, kDefaultPassword)));
    control_.setURL(QString::fromLatin1(kStateUrl));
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

QString ZEMBControl::GetParam(const QString& text, const QString& key)
{
    const qsizetype at = text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0)
        return {};
    const qsizetype eq = text.indexOf(QLatin1Char('='), at);
    if (eq < 0)
        return {};
    qsizetype end = text.indexOf(QLatin1Char('\n'), eq + 1);
    if (end < 0)
        end = text.size();
    return text.mid(eq + 1, end - eq - 1);
}

} // namespace mrv::corrimar
