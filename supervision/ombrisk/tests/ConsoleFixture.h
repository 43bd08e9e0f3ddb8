#pragma once
// The console's tests: a private installation with a root password, the
// console's state forgotten before and after each test, and the start with
// its standard input.
#include "desktoptest/DesktopTest.h"

#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_Log.h"
#include "ombrisk/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>
#include <QPointer>
#include <QTreeWidget>

#include <cstdio>

namespace mrv::ombrisk::test {

using mrv::desktoptest::ensureApp;

inline constexpr const char* kRootPassword = "Root-Password-1";

class ConsoleHome : public mrv::desktoptest::TestHome {
public:
    // usrs: the USRS row's value, or nullptr for none.
    explicit ConsoleHome(const char* usrs = "0") : TestHome(usrs)
    {
        mdl_main::ResetForTests();
        mrv::windows::StartKit::ResetForTests();
        addUser(QStringLiteral("root"), QString::fromLatin1(kRootPassword));
    }
    ~ConsoleHome()
    {
        // Windows owned by others go with their owner.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        mdl_main::ResetForTests();
        mrv::windows::StartKit::ResetForTests();
    }
    // The console's error log of today, as text.
    QString errorLog() const
    {
        QFile f(mrv::ombrisk::mdl_Log::LogFile());
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }
};

// A standard input holding `text` for the start's "-" field.
class Input {
public:
    explicit Input(const QByteArray& text) : bytes_(text)
    {
        file_ = bytes_.isEmpty() ? std::fopen("/dev/null", "r") : fmemopen(bytes_.data(), bytes_.size(), "r");
    }
    ~Input()
    {
        if (file_)
            std::fclose(file_);
    }
    std::FILE* get() const { return file_; }

private:
    QByteArray bytes_;
    std::FILE* file_ = nullptr;
};

// The texts of a list's column, top to bottom.
inline QStringList column(QTreeWidget* list, int c)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(c);
    return out;
}

// Each row of a list, its cells joined by "|".
inline QStringList rows(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        out << cells.join('|');
    }
    return out;
}

inline int start(const QStringList& items, const QByteArray& input = {})
{
    Input in(input);
    return mdl_main::Main(QStringList{QStringLiteral("ombrisk")} + items, in.get());
}

} // namespace mrv::ombrisk::test
