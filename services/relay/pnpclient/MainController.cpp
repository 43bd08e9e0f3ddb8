#include "MainController.h"

#include "LogMessage.h"

#include "database/Sql.h"
#include "database/SqlConnection.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/Registry.h"
#include "mrv/url/Url.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <charconv>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace mrv::pnpclient {

namespace {

using mrv::brennix::Sql;
using mrv::platform::IniFile;

std::string hex(unsigned long long value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%0*llX", digits, value);
    return text;
}

std::string trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return std::string(text);
}

// host[:port], port 80 when none is written.
void splitHostPort(const std::string& text, std::string& host, std::uint16_t& port)
{
    host = trimmed(text);
    port = 80;
    const auto colon = host.rfind(':');
    if (colon == std::string::npos)
        return;
    unsigned value = 0;
    const char* first = host.data() + colon + 1;
    const char* last = host.data() + host.size();
    const auto [end, ec] = std::from_chars(first, last, value);
    if (ec == std::errc() && end == last && value >= 1 && value <= 65535)
        port = static_cast<std::uint16_t>(value);
    host.resize(colon);
}

double refidOf(const QVariant& value)
{
    bool ok = false;
    double number = value.toDouble(&ok);
    if (value.typeId() == QMetaType::Double || ok)
        return ok ? number : 0.0;
    QString text = value.toString();
    const auto comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    number = text.trimmed().toDouble(&ok);
    return ok ? number : 0.0;
}

} // namespace

VirtualCamera VirtualCameraOf(double refid, long long guid)
{
    std::uint8_t b[8];
    std::memcpy(b, &refid, sizeof b); // little-endian IEEE 754 on this platform
    VirtualCamera camera;
    if (guid == 0) {
        camera.address = "INVALID";
        for (int i = 0; i < 6; ++i)
            camera.address += hex(b[i], 2);
        return camera;
    }
    camera.kind = b[0];
    camera.address = hex(b[0], 1) + hex(static_cast<unsigned long long>(guid), 7) + hex(b[4] * 256u + b[5], 4);
    return camera;
}

std::string ParametersOf(int kind, const PositionRow& row)
{
    switch (kind) {
    case 1:
        return "group=" + row.x;
    case 2: {
        const long long refresh = std::strtoll(row.y.c_str(), nullptr, 10);
        const auto mask = static_cast<std::uint32_t>(std::strtoll(row.z.c_str(), nullptr, 10));
        // The file name as the virtual camera driver writes it into its
        // requests: percent-encoded, so no name adds a parameter.
        return "camera=" + row.x + (row.nm.find(".txt") != std::string::npos ? "&bitmaplist=" : "&bitmap=") +
               mrv::url::encode(row.nm) + "&refreshtime=" + (refresh >= 40 ? row.y : std::string("1000")) +
               "&maskcolor=" + hex(mask, 6);
    }
    case 3:
        return "camera=" + row.x + "&transcodedid=" + row.y;
    default:
        return {};
    }
}

MainController::MainController()
    : factory_([] { return std::make_unique<CTunnel>(); })
{
}

MainController::~MainController()
{
    Stop();
    ReleaseTunnels();
    CloseDatabase();
}

std::filesystem::path MainController::SettingsFile()
{
    return mrv::platform::InstallationFolder::root() / "MRVPnPClientSvc.ini";
}

bool MainController::Stop()
{
    {
        std::lock_guard lock(stopMutex_);
        if (stopRequested_ && IsFinished())
            return true;
        stopRequested_ = true;
    }
    stopEvent_.notify_all();
    LogMessage("MainController Stop event set\n");
    CGenericWorker::Stop();
    LogMessage("MainController Stopped\n");
    return true;
}

bool MainController::OpenDatabase()
{
    if (db_ && db_->isOpen())
        return true;
    if (!appIdRead_) {
        const long long appId = IniFile::getProfileInt(SettingsFile(), "general", "appid", 0);
        registryKey_ = appId == 1   ? "SOFTWARE\\MORVANE\\CaldrixLite"
                       : appId == 2 ? "SOFTWARE\\MORVANE\\CaldrixLvr"
                                    : "SOFTWARE\\MORVANE\\CaldrixPro";
        appIdRead_ = true;
    }
    std::string file = mrv::platform::Registry().readString(registryKey_, "FILE", "");
    while (!file.empty() && file.back() == '\0')
        file.pop_back();
    db_ = std::make_unique<mrv::brennix::SqlConnection>();
    QString error;
    if (file.empty() || !db_->open(QString::fromStdString(file), &error)) {
        // No way out of the service: logged once, tried again every pass.
        if (!openFailureLogged_)
            LogMessage("Unable to open the database '%s': %s\n", file.c_str(),
                       file.empty() ? "no FILE value in the registry" : error.toUtf8().constData());
        openFailureLogged_ = true;
        db_.reset();
        return false;
    }
    if (openFailureLogged_)
        LogMessage("Database opened\n");
    openFailureLogged_ = false;
    return true;
}

void MainController::CloseDatabase() { db_.reset(); }

int MainController::Run()
{
    {
        std::lock_guard lock(stopMutex_);
        if (stopRequested_)
            return 0;
    }
    OpenDatabase();
    for (;;) {
        Pass();
        std::unique_lock lock(stopMutex_);
        if (stopEvent_.wait_for(lock, std::chrono::milliseconds(10000), [this] { return stopRequested_; }))
            break;
    }
    LogMessage("Exit MainController Loop\n");
    ReleaseTunnels();
    LogMessage("Tunnels released\n");
    CloseDatabase();
    LogMessage("MainController thread finished\n");
    return 0;
}

void MainController::ReleaseTunnels()
{
    for (auto& row : table_)
        if (row.tunnel) {
            LogMessage("Close tunnel %s:%d\n", row.address.c_str(), row.httpPort);
            row.tunnel->Stop();
            row.tunnel.reset();
        }
}

bool MainController::TakeCamera(const std::string& piece, long long code)
{
    const std::filesystem::path settings = SettingsFile();
    const auto failed = [](const QSqlQuery& query) {
        LogMessage("Database query failed: %s\n", query.lastError().text().toUtf8().constData());
        return false;
    };
    QSqlQuery camera(db_->database());
    if (!Sql("select ip, port, rtspport, refid from ref where cod = ?").bind(code).prepare(camera) || !camera.exec())
        return failed(camera);
    if (!camera.next())
        return true;
    const std::string ip = camera.value(0).toString().toStdString();
    if (ip.empty())
        return true;
    std::string address = ip;
    std::string parameters;
    if (ip == "localhost" || ip == "127.0.0.1") {
        const long long guid = IniFile::getProfileInt(settings, "general", "guid", 0);
        const VirtualCamera virtualCamera = VirtualCameraOf(refidOf(camera.value(3)), guid);
        address = virtualCamera.address;
        if (guid != 0) {
            QSqlQuery position(db_->database());
            if (!Sql("select nm, x, y, z from refpos where ccam = ?").bind(code).prepare(position) || !position.exec())
                return failed(position);
            if (position.next())
                parameters = ParametersOf(virtualCamera.kind, {position.value(0).toString().toStdString(),
                                                               position.value(1).toString().toStdString(),
                                                               position.value(2).toString().toStdString(),
                                                               position.value(3).toString().toStdString()});
        }
    }
    const std::int32_t httpPort = camera.value(1).toString().toInt();
    const std::int32_t rtspPort = camera.value(2).toString().toInt();

    for (auto& r : table_)
        if (!r.address.empty() && r.httpPort == httpPort && r.rtspPort == rtspPort && r.address == address) {
            r.seen = true;
            return true;
        }
    for (auto& row : table_) {
        if (!row.address.empty())
            continue;
        row.address = address;
        row.httpPort = httpPort;
        row.rtspPort = rtspPort;
        row.parameters = parameters;
        row.seen = true;
        LogMessage("Added new tunnel for camera %s (%s:%d:%d)\n", piece.c_str(), address.c_str(), httpPort, rtspPort);
        return true;
    }
    LogMessage("No room for new tunnel\n");
    return true;
}

void MainController::Pass()
{
    if (!OpenDatabase())
        return;
    for (auto& row : table_)
        row.seen = false;

    const std::filesystem::path settings = SettingsFile();
    const std::string ids = IniFile::getProfileString(settings, "cameras", "ids", "").substr(0, 2047);
    std::string lookupHost;
    std::uint16_t lookupPort = 80;
    splitHostPort(IniFile::getProfileString(settings, "general", "lookuphost", ""), lookupHost, lookupPort);

    std::size_t start = 0;
    while (start <= ids.size()) {
        const auto comma = ids.find(',', start);
        const std::string piece = trimmed(ids.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        start = comma == std::string::npos ? ids.size() + 1 : comma + 1;
        if (piece.empty())
            continue;
        long long code = 0;
        const auto [end, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), code);
        if (ec != std::errc() || end != piece.data() + piece.size()) {
            LogMessage("Camera code '%s' is not a number\n", piece.c_str());
            continue;
        }
        if (!TakeCamera(piece, code)) {
            // Opened again at the next pass; the tunnels stay as they are.
            CloseDatabase();
            return;
        }
    }

    // A camera that left the list gives its row back, so cameras coming
    // and going never use up the 32 rows.
    for (auto& row : table_) {
        if (row.address.empty() || row.seen)
            continue;
        if (row.tunnel) {
            LogMessage("Close tunnel %s:%d\n", row.address.c_str(), row.httpPort);
            row.tunnel->Stop();
            row.tunnel.reset();
        }
        row = TunnelEntry();
    }

    for (auto& row : table_) {
        if (!row.seen)
            continue;
        if (row.tunnel && row.tunnel->IsFinished()) {
            // A tunnel that gave up (no relay address within the hour, an
            // unreadable one) starts again rather than sit idle for good.
            LogMessage("Restarting tunnel %s:%d\n", row.address.c_str(), row.httpPort);
            row.tunnel->Stop();
            row.tunnel.reset();
        }
        if (row.tunnel)
            continue;
        std::unique_ptr<CTunnel> tunnel = factory_ ? factory_() : nullptr;
        if (!tunnel) {
            LogMessage("Error creating new tunnel\n");
            break;
        }
        tunnel->SetCamera(row.address, static_cast<std::uint16_t>(row.httpPort), static_cast<std::uint16_t>(row.rtspPort),
                          row.parameters);
        tunnel->SetLookupHost(lookupHost, lookupPort);
        tunnel->SetArpTable(arpTable_);
        if (tunnel->Start() != 0) {
            LogMessage("Error creating new tunnel\n");
            break;
        }
        row.tunnel = std::move(tunnel);
    }
}

} // namespace mrv::pnpclient
