// The main window's side of the console settings: reading the "alrmclnt"
// row and applying it to the running console.
#include "varneth/FrmMain.h"

#include "varneth/ConsoleSettings.h"
#include "varneth/mdl_main.h"

#include "mrvlogin/MessageBoxes.h"

#include "database/PrmSettings.h"

#include <QApplication>
#include <QPointer>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <functional>

namespace mrv::varneth {

using namespace settings;

namespace {

// Runs `then` once, at the first time `window` is shown on the screen.
class FirstExpose : public QObject {
public:
    FirstExpose(QWindow* window, std::function<void()> then)
        : QObject(window)
        , then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && then_ && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            const auto then = std::move(then_);
            then_ = nullptr;
            deleteLater();
            then();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> then_;
};

void whenExposed(QWindow* window, std::function<void()> then) { new FirstExpose(window, std::move(then)); }

QList<QRect> workAreas()
{
    QList<QRect> areas;
    for (const QScreen* screen : QApplication::screens())
        areas << screen->availableGeometry();
    return areas;
}

} // namespace

void FrmMain::placeListWindow(const QStringList& items)
{
    if (items.size() <= 5 || items.at(5).isEmpty()) {
        show();
        return;
    }
    const QStringList r = items.at(5).split(QLatin1Char(','));
    std::int32_t rect[4];
    for (int i = 0; i < 4; ++i)
        rect[i] = Int16Item(r, i);
    std::copy(rect, rect + 4, config_.listRect);
    // A place no window of its own can take (one written from inside the
    // group window, or off every screen) leaves the window where it is.
    if (settings::SensiblePlace(rect, workAreas()).isNull()) {
        show();
        return;
    }
    show();
    raise();
    // The stored rectangle is the window's outer one, frame included. A
    // window manager frames a new window only some time after it is shown:
    // until then the frame's size is unknown, and the place would be the
    // client's, so that every start would move the window down by its
    // title bar and make it taller. Placed again once it is framed.
    const auto place = [this, rect] {
        const int borderH = frameGeometry().height() - height();
        move(rect[0], rect[1]);
        resize(kTileWidth + (config_.dockWindow ? kBarWidth : 0), std::max(1, rect[3] - rect[1] - borderH));
        // The docking keeps this width while the window is sized.
        setProperty("WNDWIDTH", frameGeometry().width());
    };
    place();
    if (frameGeometry() == geometry() && windowHandle())
        whenExposed(windowHandle(), [self = QPointer<FrmMain>(this), place] {
            if (self && self->frameGeometry() != self->geometry())
                place();
        });
}

QRect FrmMain::ListPlace() const
{
    if (isWindow())
        return frameGeometry();
    return settings::SensiblePlace(config_.listRect, workAreas());
}

void FrmMain::readDelay(const QStringList& items)
{
    config_.delayUnit = IsNumeric(items, 3) ? Int16Item(items, 3) : std::int16_t{0};
    config_.delayValue = IsNumeric(items, 2) ? Int16Item(items, 2) : std::int16_t(config_.delayUnit != 0 ? 1 : 10);
}

void FrmMain::UpdateConfig()
{
    auto& c = config_;
    c.autoDelete = false;
    c.deleteOnClose = true;
    c.dockWindow = true;
    c.delayUnit = 0;
    c.delayValue = 10;
    c.layoutCode = 1;
    try {
        const QString value =
            mrv::brennix::GetPrmDef(mdl_main::Db(), QString::fromLatin1(kSettingsKey), QString::fromLatin1(kDefaultSettings));
        if (value.isEmpty()) {
            show();
        } else {
            const QStringList items = value.split(QLatin1Char('#'));
            const std::int16_t mode = Int16Item(items, 6);
            if (mode == kList || mode == kGroup) {
                c.autoDelete = Int16Item(items, 1) != 0;
                c.deleteOnClose = Int16Item(items, 4) != 0;
                c.dockWindow = Int16Item(items, 0) != 0;
                c.layoutCode = items.size() == 7 ? std::int16_t{1} : Int16Item(items, 7);
                setDockWindow(c.dockWindow);
                if (c.dockWindow)
                    Sb()->show();
                readDelay(items);
                if (mode == kList) {
                    emit groupViewersClosing();
                    c.showMode = kList;
                    c.groupMode = false;
                } else {
                    c.showMode = kGroup;
                    c.groupMode = true;
                }
                // Out of the group window first: the list's place is
                // one of the screen's, not of the group window's.
                if (!c.groupMode)
                    emit groupModeApplied(false);
                placeListWindow(items);
                QResizeEvent restored(size(), size());
                QApplication::sendEvent(this, &restored);
                emit groupModeApplied(c.groupMode);
            } else if (mode == kPopUp) {
                c.autoDelete = Int16Item(items, 1) != 0;
                c.deleteOnClose = Int16Item(items, 4) != 0;
                c.dockWindow = Int16Item(items, 0) != 0;
                c.groupMode = false;
                c.layoutCode = items.size() == 7 ? std::int16_t{0} : Int16Item(items, 7);
                setDockWindow(c.dockWindow);
                if (c.dockWindow)
                    Sb()->show();
                readDelay(items);
                emit groupViewersClosing();
                emit groupModeApplied(false);
                c.showMode = kPopUp;
                hide();
                emit undockRequested();
            }
        }
        if (c.autoDelete) {
            tmrDelAlarAut()->stop();
            if (c.delayValue < 1) {
                c.delayValue = 10;
                c.delayUnit = 0;
            }
            c.deletionInterval = DeletionSeconds(c.delayValue, c.delayUnit, c.deletionInterval);
            c.deleteDelaySeconds = c.deletionInterval;
        }
        SetAutoDelete(c.autoDelete, c.deleteDelaySeconds);
    } catch (const std::exception& e) {
        // What was applied stays; the deletion timer keeps its state.
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, mdl_main::Text(30),
                                        QString::fromStdString(e.what()), QMessageBox::Ok);
    }
}

} // namespace mrv::varneth
