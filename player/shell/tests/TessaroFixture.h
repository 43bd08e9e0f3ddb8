#pragma once
// The player's tests: a private installation with a root password and two
// cameras, the player's state forgotten before and after each test, and the
// start with its standard input.
#include "desktoptest/DesktopTest.h"

#include "tessaro/frmmain.h"
#include "tessaro/mdl_main.h"

#include <QApplication>
#include <QPointer>

#include <cstdio>

namespace mrv::player::test {

using mrv::desktoptest::ensureApp;
using mrv::desktoptest::ToolRun;

inline constexpr const char* kRootPassword = "Root-Password-1";

class PlayerHome : public mrv::desktoptest::TestHome {
public:
    // usrs: the USRS row's value, or nullptr for none.
    explicit PlayerHome(const char* usrs = "0") : TestHome(usrs)
    {
        mdl_main::ResetForTests();
        boxes.answer = QMessageBox::No;
        addUser(QStringLiteral("root"), QString::fromLatin1(kRootPassword));
        for (int cam = 1; cam <= 2; ++cam)
            exec(mrv::brennix::Sql("insert into ref (cod,nm,imageproc) values (?,?,'')")
                 << cam << QStringLiteral("Camera %1").arg(cam));
    }
    ~PlayerHome()
    {
        // Menus are top-level windows too, owned by windows deleted first.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const auto& w : windows)
            delete w.data();
        mdl_main::ResetForTests();
    }
};

// A standard input holding `text` for the start's "-" fields.
class Input {
public:
    explicit Input(const QByteArray& text) : bytes_(text) { file_ = fmemopen(bytes_.data(), bytes_.size(), "r"); }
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

inline int start(const QStringList& items, const QByteArray& input = {})
{
    Input in(input);
    return mdl_main::Main(QStringList{QStringLiteral("tessaro")} + items, in.get());
}

} // namespace mrv::player::test
