#pragma once
// Common ground of the handlers that wrap a camera request in a few HTTP
// steps on one connection (a session opened and closed around it, or a login
// before an XML exchange): the connection rules of the plain handler, one
// request per step, and the failure rules the steps share.
#include "Falloway/CCamera.h"
#include "Falloway/UrlParts.h"

#include <string>
#include <vector>

namespace mrv::falloway {

class CSessionCamera : public CCamera {
public:
    ~CSessionCamera() override;

    // Closes the connection from another thread: the running step ends with
    // 12017 and no further step is sent.
    void abort() override;
    void closeKeptRequest() override;
    void rearm() override;

protected:
    using Response = camhttp::HttpConnection::Response;

    // A step's answer: the send's error code (0 when an answer arrived) and
    // the answer.
    struct Step {
        int code = 0;
        Response response;
        bool ok() const { return code == 0 && response.status == 200; }
    };

    // Splits the URL and takes or replaces the kept connection; false when
    // the URL cannot be split.
    bool begin(const std::string& url);
    // One request of the session on the kept connection.
    Step send(const std::string& method, const std::string& pathAndQuery, std::vector<std::string> headers = {},
              const std::string* body = nullptr);
    // After the last step: the connection stays only with keep-alive on and
    // a result of 0.
    void finish(int32_t result);
    // False once an abort closed the connection.
    bool connected() const { return !m_aborted; }

    // A failed step: the send's error code with info 0, or -1 with the
    // status as info.
    int32_t standardFailure(const Step& step);
    // A failed camera request or closing step: a status failure is -1 with
    // the status as info; the codes of a cut connection (6, 12017, 12030)
    // leave `current` as it is, except that an abort of the camera request
    // (`cancelIsResult`) reports 12017; any other code is the result.
    int32_t tolerantFailure(const Step& step, int32_t current, bool cancelIsResult = false);
    static bool isCutConnection(int code);
    // Sends a closing step again while its connection was cut and no abort
    // closed it (a few times at most).
    Step sendClosing(const std::string& pathAndQuery, std::vector<std::string> headers = {});

    // A URL that needs no session, sent by the make's plain handler; its
    // answer becomes this handler's.
    int32_t passThrough(CCamera& plain, const std::string& url);

    // The camera path with `name=value` appended ('?' or '&' as the path
    // needs), the value percent-encoded.
    static std::string withParam(const std::string& path, const std::string& name, const std::string& value);

    UrlParts m_parts;

private:
    bool m_hasConnection = false;
    std::atomic<bool> m_aborted{false};
};

} // namespace mrv::falloway
