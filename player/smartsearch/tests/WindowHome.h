#pragma once
// The smart search window's tests: an installation whose database the
// player's session uses, the box recording registered as rows of recs, and
// the window opened on one of them.
#include "SearchTestHome.h"

#include "desktoptest/PlayerSessionHome.h"

#include "smartsearch/frmSmartSearch.h"

#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/CGlobal.h"

#include <QApplication>
#include <QPointer>

namespace mrv::smartsearch::test {

namespace session = mrv::player::session;

class WindowHome : public mrv::desktoptest::PlayerSessionHome<SearchHome> {
public:
    // The box clip as recs row `id`; with a camera row when `camera`.
    bool addRecording(int id, const QString& format, bool camera, const QStringList& extra = {})
    {
        const QString base = boxRecording(QStringLiteral("rec%1").arg(id), format, extra);
        if (base.isEmpty())
            return false;
        if (camera)
            exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (1,' Gate ','1#0#0#0#0#0')"));
        exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,file) values (?,?,0,45000,?)")
             << id << (camera ? 1 : 9) << base + ".dsc");
        return true;
    }
    frmSmartSearch* open(int id)
    {
        QPointer<frmSmartSearch> w = new frmSmartSearch;
        w->setAttribute(Qt::WA_DeleteOnClose);
        if (!w->LoadRecording(id)) {
            delete w.data();
            return nullptr;
        }
        w->resize(760, 600);
        w->show();
        return w;
    }
};

} // namespace mrv::smartsearch::test
