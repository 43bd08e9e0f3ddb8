#pragma once
// The scripted camera (camera_peer.py) as a test fixture, and small helpers.
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

namespace mrv::falloway::test {

inline QCoreApplication* ensureApp()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "falloway_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        return app;
    }
    return QCoreApplication::instance();
}

class Peer {
public:
    // `script`: a peer of tests/ that prints "port=N" (its HTTP port, also
    // the control port) and maybe further "name=N" items on its first line.
    explicit Peer(const char* script = "camera_peer.py")
    {
        const std::string line = m_process.startHeld(
            {"/usr/bin/python3", std::string(mrv::test::source("camquery/Falloway/tests/")) + script}, "port=", 30000);
        for (const QByteArray& item : QByteArray::fromStdString(line).trimmed().split(' ')) {
            const qsizetype eq = item.indexOf('=');
            if (eq > 0)
                m_values[item.left(eq).toStdString()] = item.mid(eq + 1).toInt();
        }
        m_port = value("port");
    }
    // A number the peer printed on its first line ("text=N"), 0 when none.
    int value(const std::string& name) const
    {
        const auto it = m_values.find(name);
        return it == m_values.end() ? 0 : it->second;
    }
    int port() const { return m_port; }
    std::string base(const std::string& userinfo = {}) const
    {
        return "http://" + (userinfo.empty() ? std::string() : userinfo + "@") + "127.0.0.1:" + std::to_string(m_port);
    }

    // `challengeDelayMs`: how long each refusal (401) waits.
    void auth(const std::string& scheme, const std::string& user = {}, const std::string& password = {},
              int challengeDelayMs = 0)
    {
        QJsonObject o{{"scheme", QString::fromStdString(scheme)}, {"user", QString::fromStdString(user)},
                      {"password", QString::fromStdString(password)}, {"challenge_delay_ms", challengeDelayMs}};
        control("/__ctl/auth", QJsonDocument(o).toJson());
    }
    void route(const std::string& path, int status, const std::string& body, QJsonObject extra = {})
    {
        extra["path"] = QString::fromStdString(path);
        extra["status"] = status;
        extra["body"] = QString::fromStdString(body);
        control("/__ctl/route", QJsonDocument(extra).toJson());
    }
    // State of the Pelco SOAP services (pelco_soap.py).
    void pelco(const QJsonObject& state) { control("/__ctl/pelco", QJsonDocument(state).toJson()); }
    // The requests the camera received since the last call.
    QJsonArray takeLog() { return QJsonDocument::fromJson(control("/__ctl/log?clear=1", {}).c_str()).array(); }
    QJsonObject state() { return QJsonDocument::fromJson(control("/__ctl/state", {}).c_str()).object(); }
    // The number of requests the camera holds unanswered ("hold" routes,
    // "onvif_hold"), once it holds `atLeast` or `waitMs` have passed.
    int held(int atLeast, int waitMs)
    {
        const std::string query = "?at_least=" + std::to_string(atLeast) + "&wait_ms=" + std::to_string(waitMs);
        return std::atoi(control("/__ctl/held" + query, {}).c_str());
    }

    std::string control(const std::string& path, const QByteArray& body)
    {
        CURL* curl = curl_easy_init();
        std::string out;
        const std::string url = base() + path;
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
        if (!body.isEmpty()) {
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
            curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.constData());
        }
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* d, size_t s, size_t n, void* u) {
            static_cast<std::string*>(u)->append(d, s * n);
            return s * n;
        });
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &out);
        const CURLcode rc = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        EXPECT_EQ(rc, CURLE_OK) << "control request " << path;
        return out;
    }

private:
    mrv::test::PeerProcess m_process;
    int m_port = 0;
    std::map<std::string, int> m_values;
};

} // namespace mrv::falloway::test
