// In the test build every shown window of a desktop program on X names, in
// its property _MRV_CONTROLS ("<enabled> <all>"), how many of its visible
// controls take input: the site's checks read it with xprop to find a
// window that stays wholly disabled. A window with docked windows names
// them in _MRV_DOCKED, which the window system cannot see: "area L T W H"
// (the docking area's inside) and one "L T W H <title>" per docked window
// shown, in the window's own coordinates, each part ended by ";". A message
// box names its message in _MRV_MESSAGE, and a window with tabs the tabs it
// offers in _MRV_TABS (each text ended by ";"), a window showing calendars
// the month and year each one shows in _MRV_CALENDARS ("<month> <year>;"),
// so that a scenario reads what the window says without reading letters off
// its picture. Each shown text of a window's captions (labels, buttons,
// check and option buttons, group boxes, tabs, column headers) goes in
// _MRV_TEXTS as
// "<kind> <whole> <icon> <text> <control>;" (the text and the control's
// class and object name, "QLabel#name", percent-encoded), <whole> 0 where
// the control is too narrow (or, wrapped, too low) for it and <icon> 1
// where something else stands for a caption: a picture beside or instead
// of it, or a button too low for a line of text (a handle such as a strip
// that shows a toolbar); and
// _MRV_CLOSE says whether a close from the window's frame is the
// program's: "1" where the window asks for a close button, is a dialog (a
// close is its Cancel, as Escape is) or says with the property
// "mrvHandlesClose" that it handles one, "0" otherwise. What an operator
// can trigger from the window's toolbars and menu bar, or from a menu's
// window its items, goes in _MRV_ACTIONS as
// "<kind> <enabled> <menu> <L> <T> <W> <H> <text>;" (kind "key", "bar" or
// "item"; <menu> 1 where it opens a menu; the rectangle in the window's
// own coordinates; the text as shown, percent-encoded), so that a
// scenario can walk every way into the program's windows. Nothing of it is
// built otherwise.
#ifdef MRV_PUBLISH_CONTROL_STATES

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

// The text as a button or a label with a buddy shows it: "&&" as "&", a
// single "&" (the mnemonic's mark) not at all.
QString shownMnemonicText(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1);
    return text;
}

// A text the program shortened itself ("…") shows as it means it to.
bool elidedOnPurpose(const QString& text)
{
    return text.contains(QChar(0x2026));
}

class ShownTexts {
public:
    explicit ShownTexts(const QWidget* top) : top_(top)
    {
        for (const QWidget* w : top->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(top) || inCalendar(w))
                continue;
            if (const auto* l = qobject_cast<const QLabel*>(w))
                label(l);
            else if (const auto* b = qobject_cast<const QAbstractButton*>(w))
                button(b);
            else if (const auto* g = qobject_cast<const QGroupBox*>(w))
                group(g);
            else if (const auto* t = qobject_cast<const QTabBar*>(w))
                tabs(t);
            else if (const auto* h = qobject_cast<const QHeaderView*>(w))
                header(h);
        }
    }

    QByteArray value() const { return out_; }

private:
    void add(const QWidget* w, const char* kind, bool whole, bool icon, const QString& text)
    {
        const QString control = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char('#') + w->objectName();
        out_ += QByteArray(kind) + (whole || elidedOnPurpose(text) ? " 1 " : " 0 ") + (icon ? "1 " : "0 ") +
                text.toUtf8().toPercentEncoding() + ' ' + control.toUtf8().toPercentEncoding() + ';';
    }

    // A calendar's own buttons and headers show its month, year and days.
    bool inCalendar(const QWidget* w) const
    {
        for (const QWidget* p = w->parentWidget(); p && p != top_; p = p->parentWidget())
            if (qobject_cast<const QCalendarWidget*>(p))
                return true;
        return false;
    }

    void label(const QLabel* l)
    {
        if (l->text().isEmpty() || !l->pixmap().isNull())
            return;
        const int slack = l->fontMetrics().height() / 2;
        const bool whole = l->wordWrap() ? l->heightForWidth(l->width()) <= l->height() + slack
                                         : l->sizeHint().width() <= l->width() + 1;
        add(l, "label", whole, false, l->buddy() ? shownMnemonicText(l->text()) : l->text());
    }

    void button(const QAbstractButton* b)
    {
        const QString text = shownMnemonicText(b->text());
        const QFontMetrics fm = b->fontMetrics();
        const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
        const bool handle = b->height() < fm.height();
        const int need = fm.size(Qt::TextShowMnemonic, text).width();
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        opt.icon = b->icon();
        opt.iconSize = b->iconSize();
        if (const auto* t = qobject_cast<const QToolButton*>(b)) {
            const Qt::ToolButtonStyle style = t->toolButtonStyle();
            // A tool button's picture or arrow alone is its caption.
            if ((style == Qt::ToolButtonIconOnly && (icon > 0 || t->arrowType() != Qt::NoArrow)) ||
                t->arrowType() != Qt::NoArrow)
                return;
            const int room = b->width() - 4 - (style == Qt::ToolButtonTextBesideIcon ? icon : 0);
            add(b, "button", need <= room, icon > 0 || handle, text);
        } else if (qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b)) {
            const QRect room = b->style()->subElementRect(
                qobject_cast<const QCheckBox*>(b) ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b);
            add(b, qobject_cast<const QCheckBox*>(b) ? "check" : "option", need + icon <= room.width() + 1, icon > 0, text);
        } else if (const auto* p = qobject_cast<const QPushButton*>(b)) {
            if (p->isDefault() || p->autoDefault())
                opt.features |= QStyleOptionButton::AutoDefaultButton;
            int room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() - icon;
            if (p->menu())
                room -= b->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, b);
            add(b, "button", need <= room + 1, icon > 0 || handle, text);
        }
    }

    void group(const QGroupBox* g)
    {
        if (g->title().isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(g);
        opt.text = g->title();
        opt.lineWidth = 1;
        opt.textAlignment = g->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (g->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (g->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        const QRect label = g->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, g);
        add(g, "group", label.left() >= 0 && label.right() < g->width(), false, shownMnemonicText(g->title()));
    }

    void tabs(const QTabBar* bar)
    {
        const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i))
                continue;
            const QString text = shownMnemonicText(bar->tabText(i));
            int need = bar->fontMetrics().size(Qt::TextShowMnemonic, text).width() + space;
            const bool icon = !bar->tabIcon(i).isNull();
            if (icon)
                need += bar->iconSize().width() + 4;
            for (const QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
                if (const QWidget* button = bar->tabButton(i, side); button && !button->isHidden())
                    need += button->width();
            const QRect r = bar->tabRect(i);
            const bool vertical = bar->shape() == QTabBar::RoundedWest || bar->shape() == QTabBar::RoundedEast ||
                                  bar->shape() == QTabBar::TriangularWest || bar->shape() == QTabBar::TriangularEast;
            add(bar, "tab", need <= (vertical ? r.height() : r.width()) + 1, icon, text);
        }
    }

    // A section's caption has the section less its margins, its picture
    // and, on the section that shows it, the sort mark.
    void header(const QHeaderView* h)
    {
        if (h->orientation() != Qt::Horizontal || !h->model())
            return;
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        const int iconSize = h->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i) || h->sectionSize(i) <= 0)
                continue;
            const QAbstractItemModel* model = h->model();
            const QString text = model->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty())
                continue;
            const QVariant font = model->headerData(i, Qt::Horizontal, Qt::FontRole);
            const QFontMetrics fm(font.canConvert<QFont>() ? font.value<QFont>() : h->font());
            int need = 2 * margin;
            for (const QString& line : text.split(QLatin1Char('\n')))
                need = std::max(need, fm.horizontalAdvance(line) + 2 * margin);
            const bool icon = !model->headerData(i, Qt::Horizontal, Qt::DecorationRole).isNull();
            if (icon)
                need += iconSize + margin;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                need += h->height() / 2 + 2 * margin;
            add(h, "header", need <= h->sectionSize(i) + 1, icon, text);
        }
    }

    const QWidget* top_;
    QByteArray out_;
};

class ControlStates : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        const bool moved = (t == QEvent::Move || t == QEvent::Resize || t == QEvent::WindowTitleChange) &&
                           (qobject_cast<QMdiSubWindow*>(watched) || qobject_cast<QMdiArea*>(watched));
        // A caption changed asks its window's layout again; a resized window
        // may cut or uncut its texts.
        const bool texts = t == QEvent::LayoutRequest ||
                           (t == QEvent::Resize && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow());
        if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::EnabledChange && !moved && !texts)
            return false;
        if (auto* w = qobject_cast<QWidget*>(watched))
            if (QWidget* top = w->window(); top && !pending_.contains(top)) {
                pending_ << top;
                // Once the change and its neighbours are done.
                QTimer::singleShot(0, this, [this] { publish(); });
            }
        return false;
    }

private:
    void publish()
    {
        const QList<QPointer<QWidget>> windows = pending_;
        pending_.clear();
        if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        const auto intern = [c](const char* name) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                      nullptr);
            const xcb_atom_t atom = r ? r->atom : XCB_NONE;
            std::free(r);
            return atom;
        };
        if (atom_ == XCB_NONE)
            atom_ = intern("_MRV_CONTROLS");
        if (dockedAtom_ == XCB_NONE)
            dockedAtom_ = intern("_MRV_DOCKED");
        if (messageAtom_ == XCB_NONE)
            messageAtom_ = intern("_MRV_MESSAGE");
        if (tabsAtom_ == XCB_NONE)
            tabsAtom_ = intern("_MRV_TABS");
        if (calendarsAtom_ == XCB_NONE)
            calendarsAtom_ = intern("_MRV_CALENDARS");
        if (textsAtom_ == XCB_NONE)
            textsAtom_ = intern("_MRV_TEXTS");
        if (closeAtom_ == XCB_NONE)
            closeAtom_ = intern("_MRV_CLOSE");
        if (actionsAtom_ == XCB_NONE)
            actionsAtom_ = intern("_MRV_ACTIONS");
        if (atom_ == XCB_NONE || dockedAtom_ == XCB_NONE || messageAtom_ == XCB_NONE || tabsAtom_ == XCB_NONE ||
            calendarsAtom_ == XCB_NONE || textsAtom_ == XCB_NONE || closeAtom_ == XCB_NONE || actionsAtom_ == XCB_NONE)
            return;
        const auto put = [c](const QWidget* top, xcb_atom_t atom, const QByteArray& value) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->winId()), atom,
                                XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()), value.constData());
        };
        for (const QPointer<QWidget>& top : windows) {
            if (!top || !top->isVisible() || !top->testAttribute(Qt::WA_WState_Created))
                continue;
            int all = 0, enabled = 0;
            for (const QWidget* w : top->findChildren<QWidget*>()) {
                if (!isControl(w) || !w->isVisibleTo(top))
                    continue;
                ++all;
                enabled += w->isEnabled() ? 1 : 0;
            }
            put(top, atom_, QByteArray::number(enabled) + ' ' + QByteArray::number(all));
            if (const QByteArray docked = dockedWindows(top); !docked.isEmpty())
                put(top, dockedAtom_, docked);
            if (const auto* box = qobject_cast<const QMessageBox*>(top))
                put(top, messageAtom_, box->text().toUtf8());
            if (const QByteArray tabs = tabTexts(top); !tabs.isEmpty())
                put(top, tabsAtom_, tabs);
            // Also once its calendars are hidden again (then empty).
            if (!top->findChildren<QCalendarWidget*>().isEmpty())
                put(top, calendarsAtom_, calendarTexts(top));
            put(top, textsAtom_, ShownTexts(top).value());
            const bool handlesClose = (top->windowFlags() & Qt::WindowCloseButtonHint) || qobject_cast<const QDialog*>(top) ||
                                      top->property("mrvHandlesClose").toBool();
            put(top, closeAtom_, handlesClose ? "1" : "0");
            put(top, actionsAtom_, actions(top));
        }
        xcb_flush(c);
    }

    static QByteArray rect(const QRect& r)
    {
        return QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' ' + QByteArray::number(r.width()) +
               ' ' + QByteArray::number(r.height());
    }

    static QByteArray dockedWindows(const QWidget* top)
    {
        QByteArray out;
        for (const QMdiArea* area : top->findChildren<QMdiArea*>()) {
            if (!area->isVisibleTo(top))
                continue;
            const QWidget* inside = area->viewport();
            out += "area " + rect(QRect(inside->mapTo(top, QPoint(0, 0)), inside->size())) + ';';
            for (const QMdiSubWindow* sub : area->subWindowList())
                if (sub->isVisibleTo(top))
                    out += rect(QRect(sub->mapTo(top, QPoint(0, 0)), sub->size())) + ' ' +
                           sub->windowTitle().remove(QLatin1Char(';')).toUtf8() + ';';
        }
        return out;
    }

    static QByteArray action(const char* kind, const QAction* a, const QRect& r)
    {
        QString text = shownMnemonicText(a->text());
        if (text.isEmpty())
            text = a->toolTip();
        return QByteArray(kind) + (a->isEnabled() ? " 1 " : " 0 ") + (a->menu() ? "1 " : "0 ") + rect(r) + ' ' +
               text.toUtf8().toPercentEncoding() + ';';
    }

    static QByteArray actions(const QWidget* top)
    {
        QByteArray out;
        if (const auto* menu = qobject_cast<const QMenu*>(top)) {
            for (const QAction* a : menu->actions())
                if (a->isVisible() && !a->isSeparator() && !menu->actionGeometry(const_cast<QAction*>(a)).isEmpty())
                    out += action("item", a, menu->actionGeometry(const_cast<QAction*>(a)));
            return out;
        }
        for (const QToolBar* bar : top->findChildren<QToolBar*>()) {
            if (!bar->isVisibleTo(top))
                continue;
            for (QAction* a : bar->actions()) {
                const QWidget* key = bar->widgetForAction(a);
                if (a->isVisible() && !a->isSeparator() && key && key->isVisibleTo(top) &&
                    qobject_cast<const QToolButton*>(key))
                    out += action("key", a, QRect(key->mapTo(top, QPoint(0, 0)), key->size()));
            }
        }
        for (const QMenuBar* bar : top->findChildren<QMenuBar*>()) {
            if (!bar->isVisibleTo(top))
                continue;
            for (QAction* a : bar->actions())
                if (a->isVisible() && !a->isSeparator() && !bar->actionGeometry(a).isEmpty())
                    out += action("bar", a, bar->actionGeometry(a).translated(bar->mapTo(top, QPoint(0, 0))));
        }
        return out;
    }

    static QByteArray tabTexts(const QWidget* top)
    {
        QByteArray out;
        for (const QTabBar* bar : top->findChildren<QTabBar*>())
            if (bar->isVisibleTo(top))
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->isTabVisible(i))
                        out += bar->tabText(i).remove(QLatin1Char(';')).toUtf8() + ';';
        return out;
    }

    // What the navigation bar of each calendar shown says: its month and
    // year buttons' texts.
    static QByteArray calendarTexts(const QWidget* top)
    {
        QByteArray out;
        for (const QCalendarWidget* calendar : top->findChildren<QCalendarWidget*>()) {
            if (!calendar->isVisibleTo(top))
                continue;
            const auto caption = [calendar](const char* name) {
                const auto* b = calendar->findChild<QAbstractButton*>(QLatin1String(name));
                return b ? b->text().remove(QLatin1Char(';')).toUtf8() : QByteArray();
            };
            out += caption("qt_calendar_monthbutton") + ' ' + caption("qt_calendar_yearbutton") + ';';
        }
        return out;
    }

    QList<QPointer<QWidget>> pending_;
    xcb_atom_t atom_ = XCB_NONE;
    xcb_atom_t dockedAtom_ = XCB_NONE;
    xcb_atom_t messageAtom_ = XCB_NONE;
    xcb_atom_t tabsAtom_ = XCB_NONE;
    xcb_atom_t calendarsAtom_ = XCB_NONE;
    xcb_atom_t textsAtom_ = XCB_NONE;
    xcb_atom_t closeAtom_ = XCB_NONE;
    xcb_atom_t actionsAtom_ = XCB_NONE;
};

// From the application's construction on, so that the first windows count
// too; whether it runs on X is asked once there is a window to tell of.
void installControlStates()
{
    QCoreApplication::instance()->installEventFilter(new ControlStates(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installControlStates)

#endif
