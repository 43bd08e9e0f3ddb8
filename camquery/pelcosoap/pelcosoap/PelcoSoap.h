#pragma once
// One SOAP exchange context for the Pelco services: SOAP 1.1 over HTTP with
// the camera's Basic login, bounded connect, send and receive times, and the
// service endpoints below "/control/". The generated calls
// (soap_call_<Service>__<Operation>) take `get()`; their answers live until
// `clear()` or the end of the context.
#include "pelcoH.h"

#include <string>
#include <string_view>

namespace mrv::pelcosoap {

class Context {
public:
    Context();
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    struct soap* get();
    // Basic authentication of every exchange; an empty user sends none.
    void setLogin(std::string_view user, std::string_view password);
    // Longest connect, send and receive time of an exchange (ms, > 0).
    void setTimeout(int ms);
    // Frees the answers of the calls so far.
    void clear();

private:
    struct soap* m_soap;
    std::string m_user;
    std::string m_password;
};

// "http://HOST:PORT/control/<service>-1" (an IPv6 host given in brackets).
std::string endpoint(std::string_view host, int port, std::string_view service);

} // namespace mrv::pelcosoap
