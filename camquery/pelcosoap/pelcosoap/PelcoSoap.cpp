#include "pelcosoap/PelcoSoap.h"

#include <new>

namespace mrv::pelcosoap {

Context::Context()
    : m_soap(soap_new1(SOAP_C_UTFSTRING))
{
    if (!m_soap)
        throw std::bad_alloc();
    setTimeout(10000);
}

Context::~Context()
{
    soap_destroy(m_soap);
    soap_end(m_soap);
    soap_free(m_soap);
}

struct soap* Context::get()
{
    // The login is given again to every call: the toolkit may drop it after one.
    m_soap->userid = m_user.empty() ? nullptr : m_user.c_str();
    m_soap->passwd = m_user.empty() ? nullptr : m_password.c_str();
    return m_soap;
}

void Context::setLogin(std::string_view user, std::string_view password)
{
    m_user = user;
    m_password = password;
}

void Context::setTimeout(int ms)
{
    // Negative values are microseconds to the toolkit.
    const int us = ms > 0 && ms < 2000000 ? -ms * 1000 : -10000 * 1000;
    m_soap->connect_timeout = us;
    m_soap->send_timeout = us;
    m_soap->recv_timeout = us;
    m_soap->transfer_timeout = 0;
}

void Context::clear()
{
    soap_destroy(m_soap);
    soap_end(m_soap);
}

std::string endpoint(std::string_view host, int port, std::string_view service)
{
    std::string text = "http://";
    text.append(host).append(":").append(std::to_string(port)).append("/control/").append(service).append("-1");
    return text;
}

} // namespace mrv::pelcosoap
