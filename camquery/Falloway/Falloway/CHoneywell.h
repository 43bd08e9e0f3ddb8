#pragma once
// Honeywell cameras answer XML settings requests posted to their login CGI
// after a login by query string. The drivers mark such requests with a path
// beginning "/equip/" or "/equip2/" (two firmware families with different CGI
// folders) and a generic command; every other URL is fetched unchanged.
#include "Falloway/CSessionCamera.h"

#include <optional>
#include <string_view>

namespace mrv::falloway {

class CHoneywell : public CSessionCamera {
public:
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

    // The model name the cameras' product name and model number stand for.
    static std::string modelName(const std::string& product, const std::string& model);
    // Text of the first element `name` anywhere in `xml`: empty when there is
    // none, nothing when the document cannot be read or the text is longer
    // than 127 characters.
    static std::optional<std::string> elementText(std::string_view xml, const char* name);

private:
    // One exchange: optionally the login, then the XML body posted to the
    // family's CGI, or without a body the URL's own path. On success the
    // camera's answer is `answer`.
    int32_t exchange(bool login, const std::string* xml, int family, std::string& answer);

    int32_t getModel(int family);
    int32_t getMac(int family);
    int32_t ptzCommand(int family);
};

} // namespace mrv::falloway
