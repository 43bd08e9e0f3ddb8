/*
 * Gives each test a running listener whose alarms end up in the shared block of the module service
 * started by the base fixture. A test feeds lines in through sendLine() or lets a camera peer
 * drive the listener, then reads the result from the module's side with state(). The table rows
 * are written before the listener starts, so its first load already finds them.
 */
#pragma once
// The camera event listener on a private database beside a module service:
// rows 7 and 8 are alarm texts "DOOR OPEN", row 9 watches input 1 of
// camera 3 (not in table ref until a test adds it).
#include "EbberstonFixture.h"
#include "StreamPeer.h"
#include "ZennorService.h"

#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace zennortest {

using ebbtest::Module;

using zembtest::spin;

using mrv::testpeers::testApp;

class Listener : public Module {
protected:
    void SetUp() override
    {
        testApp();
        Module::SetUp();
        const QString file = QString::fromStdString((home_ / "vureda.ddd").string());
        ASSERT_TRUE(mrv::brennix::SharedDatabase::create(file));
        db_ = std::make_shared<mrv::brennix::SqlConnection>();
        ASSERT_TRUE(db_->open(file));
        QSqlQuery q(db_->database());
        for (const char* row : {"insert into vzembin values (7,'door',-1,-1,1,0,'DOOR OPEN')",
                                "insert into vzembin values (8,'door too',-1,-1,1,0,'DOOR OPEN')",
                                "insert into vzembin values (9,'cam',3,-1,0,1,'GATE')"})
            ASSERT_TRUE(q.exec(QString::fromLatin1(row))) << row;
        mrv::vzemb::ModuleSettings s;
        // Port 0 lets the system choose a free port; alarmPort() tells which one it was.
        s.inPort = 0;
        listener_ = std::make_unique<mrv::zennor::ZennorService>(db_, s);
        ASSERT_TRUE(listener_->Start());
    }
    void TearDown() override
    {
        // Taken down in reverse order of SetUp(): the listener uses the database and the module's
        // block, so it goes first.
        listener_.reset();
        db_.reset();
        Module::TearDown();
    }
    // Sends the text, closes the sending side and waits until the listener closes its own. A test
    // can then read state() straight after the call.
    void sendLine(const std::string& text)
    {
        const int fd = ebbtest::connectTo(listener_->alarmPort());
        ebbtest::sendAll(fd, text);
        ::shutdown(fd, SHUT_WR);
        bool closed = false;
        spin([&] {
            pollfd p{fd, POLLIN, 0};
            char c;
            // Readable with nothing to receive means the other side has closed. The poll does not
            // wait, because spin() repeats it.
            closed = ::poll(&p, 1, 0) > 0 && ::recv(fd, &c, 1, 0) <= 0;
            return closed;
        });
        ::close(fd);
    }
    // Returns a copy taken at this moment, indexed by virtual input number, which is the row's id.
    // Call it again to see a later state.
    mrv::vzemb::SharedBlock::Block state()
    {
        mrv::vzemb::SharedBlock::Block b{};
        service_->context().ipc.Snapshot(b);
        return b;
    }

    std::shared_ptr<mrv::brennix::SqlConnection> db_;
    std::unique_ptr<mrv::zennor::ZennorService> listener_;
};

} // namespace zennortest
