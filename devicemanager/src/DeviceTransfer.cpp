#include "kestrani/DeviceTransfer.h"

#include "kestrani/AlarmAppFiles.h"

#include "Falloway/CCamQuery.h"
#include "mrvlang/mdl_ml.h"

#include <QEventLoop>
#include <QTimer>
#include <QVariant>

#include <algorithm>

namespace mrv::kestrani {
namespace {

using mrv::falloway::CCamQuery;

constexpr const char* kGetAapp = "/cgi-bin/config/getaapp.cgi";
constexpr const char* kGetConfig = "/cgi-bin/config/getconfig.cgi";
constexpr const char* kSetConfig = "/cgi-bin/config/setconfig.cgi";
constexpr const char* kSetAapp = "/cgi-bin/config/setaapp.cgi";
constexpr const char* kAppendAapp = "/cgi-bin/config/appendaapp.cgi";

constexpr std::size_t kFirstChunk = 30000;
constexpr std::size_t kNextChunk = 3000;

// One synchronous GET: the answer as text and the control's last error.
struct Answer {
    std::string text; // the answer's bytes (Windows-1252)
    std::int32_t code = 0;
    std::int32_t info = 0;
};

Answer get(CCamQuery& query, const QString& url)
{
    Answer a;
    QVariant result;
    query.OpenURL(url, mrv::falloway::RTPE_BYTEARRAY, &result);
    a.text = result.toByteArray().toStdString();
    query.GetLastError(&a.code, &a.info);
    return a;
}

// The message of a failed or empty answer, or 0 to go on with the answer.
// `empty` and `silent` are the messages of an empty answer and of no answer.
int classify(const Answer& a, int empty, int silent)
{
    if (a.code == -1 && a.info == 404)
        return 185;
    if (a.code == -1 && a.info == 401)
        return 187;
    if (a.code != 0)
        return silent;
    if (a.text.empty())
        return empty;
    return 0;
}

} // namespace

QString Text(int number)
{
    return mrv::lang::GetTextOrEnglish(mrv::lang::Catalogue::DeviceManager, number);
}

LoadOutcome LoadFromDevice(AlarmAppModel& model, CCamQuery& query, const DeviceEndpoint& device,
                           const std::function<void(const QString&)>& progress)
{
    const auto say = [&](int number) {
        if (progress)
            progress(Text(number));
    };
    LoadOutcome out;
    model.ResetModel();
    say(183);
    const Answer first = get(query, DeviceUrl(device, QLatin1String(kGetAapp), false));
    if (const int m = classify(first, 182, 184)) {
        out.message = m;
        out.page = m == 182 ? 2 : 0;
        out.endsWizard = m == 182;
        return out;
    }
    model.ResetModel();
    say(313);
    std::string error;
    if (ReadAlarmApp(model, first.text, true, &error) != 0) {
        // What was read stays, as when a saved copy fails half way.
        out.message = 181;
        out.detail = QString::fromStdString(error);
        out.page = 2;
        return out;
    }
    const Answer second = get(query, DeviceUrl(device, QLatin1String(kGetConfig), false));
    if (const int m = classify(second, 188, 189)) {
        out.message = m;
        out.page = m == 188 ? 1 : 0;
        out.endsWizard = m == 188;
        return out;
    }
    ReadBufferdConf(model, second.text);
    out.message = 190;
    out.page = 2;
    out.endsWizard = true;
    return out;
}

std::vector<std::size_t> ChunkSizes(std::size_t length)
{
    std::vector<std::size_t> sizes;
    if (length == 0)
        return sizes;
    sizes.push_back(std::min(length, kFirstChunk));
    for (std::size_t rest = length - sizes.front(); rest > 0;) {
        sizes.push_back(std::min(rest, kNextChunk));
        rest -= sizes.back();
    }
    return sizes;
}

AlarmAppUploader::AlarmAppUploader(CCamQuery& query, LogLine log) : query_(query), log_(std::move(log)) {}

bool AlarmAppUploader::post(const QString& url, const QByteArray& body, QString* refusal)
{
    QEventLoop loop;
    bool done = false, ok = false;
    std::int32_t code = 0, info = 0;
    const auto c1 = QObject::connect(&query_, &CCamQuery::OnStateChange, &loop, [&](short) {
        done = ok = true;
        loop.quit();
    });
    const auto c2 = QObject::connect(&query_, &CCamQuery::OnError, &loop, [&](int c, int i) {
        done = true;
        code = c;
        info = i;
        loop.quit();
    });
    query_.ExecuteEx(url, 2, QVariant(body));
    // The control reports every request's end exactly once; its network
    // time-out bounds the wait.
    if (!done)
        loop.exec();
    QObject::disconnect(c1);
    QObject::disconnect(c2);
    if (!ok && refusal)
        *refusal = QStringLiteral("11:%1:%2").arg(code).arg(info);
    return ok;
}

AlarmAppUploader::Result AlarmAppUploader::Run(AlarmAppModel& model, const DeviceEndpoint& device)
{
    if (model.general().PIN != model.general().PINConfirm)
        return Result::PinMismatch;
    Result result = Result::Done;
    const auto finish = [&](Result r) {
        result = r;
        log_(Text(808));
        log_(Text(r == Result::Done ? 901 : 902));
        return r;
    };

    log_(Text(801));
    const Answer test = get(query_, DeviceUrl(device, QStringLiteral("/"), true));
    if (test.code != 0) {
        log_(Text(802));
        return finish(Result::NoConnection);
    }

    DeviceLogin login;
    login.port = device.port;
    login.user = device.user.toStdString();
    login.password = device.password.toStdString();
    std::string settings, error;
    if (!BuildBufferdConf(model, login, settings, &error)) {
        log_(QStringLiteral("Error ") + QString::fromStdString(error));
        return finish(Result::Failed);
    }
    log_(Text(820));
    QString refusal;
    if (!post(DeviceUrl(device, QLatin1String(kSetConfig), true), QByteArray::fromStdString(settings), &refusal)) {
        // Sending the sensors to a device that kept its old settings would
        // leave the two halves of the configuration apart.
        log_(refusal);
        log_(Text(904));
        return finish(Result::Refused);
    }

    std::string app;
    if (!BuildAlarmApp(model, login, app, &error)) {
        log_(QStringLiteral("Error ") + QString::fromStdString(error));
        return finish(Result::Failed);
    }
    log_(Text(809));
    if (!query_.Dispatcher().isEmpty() && relayPauseMs_ > 0) {
        QEventLoop pause;
        QTimer::singleShot(relayPauseMs_, &pause, &QEventLoop::quit);
        pause.exec();
    }
    std::size_t offset = 0;
    bool first = true;
    for (const std::size_t size : ChunkSizes(app.size())) {
        const QString url = DeviceUrl(device, QLatin1String(first ? kSetAapp : kAppendAapp), true);
        if (!post(url, QByteArray(app.data() + offset, static_cast<qsizetype>(size)), &refusal)) {
            log_(refusal);
            if (!first)
                log_(Text(903));
            return finish(Result::Refused);
        }
        offset += size;
        first = false;
    }
    return finish(Result::Done);
}

} // namespace mrv::kestrani
