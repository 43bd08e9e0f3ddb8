#include "cameramanager/Hooks.h"

#include "mrvlogin/MessageBoxes.h"
#include "mrvuserlog/UserLogWriter.h"

#include <QCoreApplication>
#include <QDesktopServices>

namespace mrv::client::cammng {

Hooks Hooks::Defaults()
{
    Hooks hooks;
    hooks.writeUserLog = [](std::int32_t event, const QString& text) {
        mrv::userlog::gbl_funcs::WriteUserLog(event, text);
    };
    hooks.processEvents = [] {
        QCoreApplication::processEvents();
        return true;
    };
    hooks.warn = [](const QString& title, const QString& text) {
        mrv::login::messageBoxes().show(nullptr, QMessageBox::Warning, title, text, QMessageBox::Ok);
    };
    hooks.ask = [](const QString& title, const QString& text) {
        return mrv::login::messageBoxes().show(nullptr, QMessageBox::Question, title, text,
                                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    };
    hooks.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    return hooks;
}

} // namespace mrv::client::cammng
