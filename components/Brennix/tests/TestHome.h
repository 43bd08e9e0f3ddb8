/*
 * Points MORVANE_HOME at a new temporary folder while an object lives and unsets it afterwards;
 * the variable belongs to the whole process, so two objects must not overlap.
 */
#pragma once
// A private installation folder per test (MORVANE_HOME), removed afterwards.
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <cstdlib>

namespace mrv::brennix::test {

class TestHome {
public:
    TestHome()
    {
        ::setenv("MORVANE_HOME", dir_.path().toLocal8Bit().constData(), 1);
        QDir(dir_.path()).mkpath(QStringLiteral("registry"));
    }
    ~TestHome() { ::unsetenv("MORVANE_HOME"); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString root() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

} // namespace mrv::brennix::test
