#pragma once
// A page's requests that wait for the camera without freezing the program:
// the page is disabled, a local event loop runs until the query answers,
// fails or the page goes, and the page's enabled state comes back as it
// was. A page destroyed during a wait (its window closed) ends the wait by
// PageClosed, which the page's operations catch without touching the page
// again.
#include <QString>

class QWidget;

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::client {

struct PageClosed {};

// True with the reply when the camera answered with no error page; an
// empty address asks nothing and gives false.
bool WaitForAnswer(QWidget& page, mrv::falloway::CCamQuery& query, const QString& url, QString* reply = nullptr);
// `ms` of events flowing while the page stays.
void WaitOnPage(QWidget& page, int ms);

} // namespace mrv::client
