#pragma once
// Handler for cameras with the ISAPI / PSIA REST interfaces: turns the
// generic camera commands into REST requests with XML bodies and reduces the
// XML answers to short texts. A URL that carries no known command is fetched
// unchanged.
#include "Falloway/CNone.h"
#include "Falloway/UrlParts.h"

namespace mrv::falloway {

class CHikvision : public CNone {
public:
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

private:
    using Command = int32_t (CHikvision::*)(std::string_view query);
    struct Entry {
        const char* name;
        Command run;
    };
    static const Entry kCommands[];

    // "http://[user:password@]host:port" + path; credentials percent-encoded.
    std::string address(const std::string& path) const;
    int32_t send(const std::string& path, int32_t method, const std::string& body = {});
    // A write request: the answer becomes the camera's status words.
    int32_t write(const std::string& path, int32_t method, const std::string& body = {});
    std::string ptzBase(std::string_view query) const;
    const char* P() const { return m_isapi ? "/ISAPI" : ""; }
    const char* Q() const { return m_isapi ? "/ISAPI/System" : ""; }

    int32_t setPreset(std::string_view q);
    int32_t gotoPreset(std::string_view q);
    int32_t delPreset(std::string_view q);
    int32_t getPresets(std::string_view q);
    int32_t getPosition(std::string_view q);
    int32_t setPosition(std::string_view q);
    int32_t continuousPtz(std::string_view q);
    int32_t clickToCenter(std::string_view q);
    int32_t setOutput(std::string_view q);
    int32_t getInput(std::string_view q);
    int32_t getModel(std::string_view q);
    int32_t getMac(std::string_view q);
    int32_t reboot(std::string_view q);
    int32_t reset(std::string_view q);
    int32_t setAdminPwd(std::string_view q);
    int32_t getVideoConfig(std::string_view q);
    int32_t setVideoConfig(std::string_view q);
    int32_t getWirelessList(std::string_view q);
    int32_t setWireless(std::string_view q);
    int32_t getWireless(std::string_view q);

    UrlParts m_parts;
    bool m_isapi = false;
};

} // namespace mrv::falloway
