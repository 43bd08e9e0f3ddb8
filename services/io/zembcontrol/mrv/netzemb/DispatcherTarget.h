#pragma once
// The URL the I/O state control requests when its stream runs through stream
// relays. `dispatcher` lists the relays as "host[:port]" separated by '|',
// the first the one the control connects to. Each relay gets the query of
// "/dispatcher.cgi?": the base64 of five lines joined by LF (the next URL,
// user, password, "0", the proxy); the relay nearest the stream's source
// gets `url` with the user and password, the others the request to the next
// relay with empty credentials.
//
// The result carries the stream's credentials in base64: it is never logged.
#include <optional>
#include <string>

namespace mrv::netzemb {

// nullopt when a request text or its base64 form exceeds 1023 characters.
std::optional<std::string> DispatcherTarget(const std::string& url, const std::string& dispatcher,
                                            const std::string& user, const std::string& password,
                                            const std::string& proxy);

} // namespace mrv::netzemb
