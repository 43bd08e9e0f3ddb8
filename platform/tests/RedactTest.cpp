#include "mrv/platform/Redact.h"

#include <gtest/gtest.h>

using mrv::platform::redact;

TEST(Redact, SecretsNeverReachALogLine)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"rtsp://admin:secret@10.0.0.5:554/axis-media", "rtsp://admin:***@10.0.0.5:554/axis-media"},
        {"GET http://u:p@ss:w0rd@cam/x failed", "GET http://u:***@cam/x failed"}, // '@' inside the password
        {"open \\\\svc:Pa55@nas01\\rec\\cam1", "open \\\\svc:***@nas01\\rec\\cam1"},
        {"/axis-cgi/admin?user=root&password=pass123&x=1", "/axis-cgi/admin?user=root&password=***&x=1"},
        {"PWD=s3cret;UID=sa;DBPassword = top secret;Server=db", "PWD=***;UID=sa;DBPassword = ***;Server=db"},
        {"login pass=abc passwd=d e f, pwd:ghi user=bob", "login pass=*** passwd=***, pwd:*** user=bob"},
        {"password=a b c", "password=***"}, // blanks in a password hide nothing of it
        {"{\"user\":\"a\",\"password\":\"x y,z\"}", "{\"user\":\"a\",\"password\":\"***\"}"},
        {"Jet OLEDB:Database Password='a b';", "Jet OLEDB:Database Password='***';"},
        {"?api_key=K1&key=K2", "?api_key=***&key=***"},
        {"<wsse:Password Type=\"...#PasswordDigest\">c2VjcmV0</wsse:Password><x/>",
         "<wsse:Password Type=\"...#PasswordDigest\">***</wsse:Password><x/>"},
        {"<Password/><DBPassword>pw</DBPassword>", "<Password/><DBPassword>***</DBPassword>"},
        {"Authorization: Basic YWRtaW46c2VjcmV0\r\nHost: cam", "Authorization: Basic ***\r\nHost: cam"},
        {"proxy-authorization: Digest username=\"a\", response=\"f00\"", "proxy-authorization: Digest ***"},
        {"Authorization: opaque-token", "Authorization: ***"},
        // Nothing secret: left exactly as it was.
        {"rtsp://10.0.0.5:554/live", "rtsp://10.0.0.5:554/live"},
        {"http://viewer@cam/", "http://viewer@cam/"},
        {"mail admin@example.com at 10:00", "mail admin@example.com at 10:00"},
        {"\\\\nas01\\rec C:\\log\\a:b@c", "\\\\nas01\\rec C:\\log\\a:b@c"},
        {"monkey=3 hotkey=F1 bypass=1 passwordHint=dog", "monkey=3 hotkey=F1 bypass=1 passwordHint=dog"},
        {"Registry key: SOFTWARE\\MORVANE", "Registry key: SOFTWARE\\MORVANE"},
        {"password= ", "password= "},
        {"", ""},
        // Relay requests carry URL, user and password in base64.
        {"Enter OpenURL http://relay:8080/camquery.cgi?aHR0cDovLzEwLjAuMC41L2F4aXMtY2dpL2pwZy9pbWFnZS5jZ2kKYWRtaW4KczNjcmV0CjEKMAo=",
         "Enter OpenURL http://relay:8080/camquery.cgi?***"},
        {"GET /dispatcher.cgi?cnRzcDovLzEwLjAuMC41L2gyNjQKYWRtaW4KczNjcmV0CjYKADA=&forcecodec=h264 HTTP/1.0\r\n",
         "GET /dispatcher.cgi?***&forcecodec=h264 HTTP/1.0\r\n"},
        // Tunnelled RTSP requests (HTTP POST bodies) with an Authorization
        // header or a login in the URL, also when a dump cut them off.
        {"POST /h264 HTTP/1.0\r\n\r\nREVTQ1JJQkUgcnRzcDovLzEyNy4wLjAuMTo1NTQvaDI2NCBSVFNQLzEuMA0KQ1NlcTogMw0KQXV0aG9yaXphdGlvbjogQmFzaWMgZFhObGNqcHdZWE56DQoNCg==",
         "POST /h264 HTTP/1.0\r\n\r\n***"},
        {"body T1BUSU9OUyBydHNwOi8vYWRtaW46czNjcmV0QGNhbS9saXZlIFJUU1AvMS4wDQpDU2", "body ***"},
        {"/T1BUSU9OUyBydHNwOi8vYWRtaW46czNjcmV0QGNhbS9saXZlIFJUU1AvMS4wDQpDU2VxOiAxDQoNCg==", "***"},
        // Base64 without a secret in it stays.
        {"T1BUSU9OUyBydHNwOi8vY2FtL2xpdmUgUlRTUC8xLjANCkNTZXE6IDENCg0K", "T1BUSU9OUyBydHNwOi8vY2FtL2xpdmUgUlRTUC8xLjANCkNTZXE6IDENCg0K"},
        {"sprop-parameter-sets=Z0IAKeKQFAe2AtwEBAaQeJEV,aM48gA==", "sprop-parameter-sets=Z0IAKeKQFAe2AtwEBAaQeJEV,aM48gA=="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(redact(c.in), c.out) << c.in;
}
