#pragma once
// Text helpers of the VPN service: the platform's "key=value" answers, the
// addresses it names and the URLs of its pages.
#include <QString>

#include <cstdint>

namespace mrv::quarrendon {

// The value after the first "=" at or after the first place `key` occurs in
// `text` (without regard to case), up to the next line feed or the end;
// empty when the key or its "=" is missing. Callers trim it.
QString GetValue(const QString& text, const QString& key);

// Whether `address` is host[:port]: a host name or IPv4 address (letters,
// digits, '-' and '.', beginning with a letter or digit) and an optional
// port from 1 to 65535. Anything else (a path, a user part, a second colon)
// is refused before it reaches a URL or the dialer.
bool IsHostPort(const QString& address);

// The pages of the platform, every value percent-encoded.
QString PlatformAddressURL(const QString& lookupServiceURL, const QString& systemId);
QString ServerAddressURL(const QString& platformAddress, const QString& systemId);
QString RegistrationURL(const QString& platformVPNAddress, std::int32_t port, const QString& systemId,
                        const QString& pubPassword);
// What the log shows of a registration URL: up to and including
// "&pubpasswd=", never the password.
QString LoggedRegistrationURL(const QString& url);

} // namespace mrv::quarrendon
