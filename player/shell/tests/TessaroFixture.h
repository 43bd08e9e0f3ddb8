#pragma once
// The player's tests: a private installation with a root password and two
// cameras, the player's state forgotten before and after each test, and the
// start with its standard input.
#include "desktoptest/DesktopTest.h"

#include "navigator/NavigatorPrompter.h"
#include "playback/PlaybackWindows.h"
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
    // Row 3 of camera 1 naming a recording of `seconds` made by makeRecording;
    // false when ffmpeg is missing.
    bool addRecording(const QString& name, int seconds)
    {
        const QString dsc = makeRecording(name, seconds);
        if (dsc.isEmpty())
            return false;
        exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,endtime,file) values (3,1,0,45000,"
                               "45000.01,?)")
             << dsc);
        return true;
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

// The navigator's export dialogs answered: the save dialog with `path`, the
// compression options as they stand.
class SaveTo : public mrv::navigator::NavigatorPrompter {
public:
    explicit SaveTo(QString path) : path_(std::move(path)) { mrv::navigator::setPrompter(this); }
    ~SaveTo() override { mrv::navigator::setPrompter(nullptr); }
    QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString&) override
    {
        return path_;
    }
    bool ChooseCompression(QWidget*, mrv::avi::CompressionOptions&) override { return true; }

private:
    QString path_;
};

// A player window of `kind` bound to recording `id` and shown; null when
// the binding failed.
inline QWidget* openRecording(frmPlayerWindow::Kind kind, int id)
{
    PlaybackWindow* w = NewPlaybackWindow(kind);
    auto* widget = dynamic_cast<QWidget*>(w);
    if (!widget || !w->LoadRecording(id))
        return nullptr;
    widget->show();
    return widget;
}

inline int start(const QStringList& items, const QByteArray& input = {})
{
    Input in(input);
    return mdl_main::Main(QStringList{QStringLiteral("tessaro")} + items, in.get());
}

} // namespace mrv::player::test
