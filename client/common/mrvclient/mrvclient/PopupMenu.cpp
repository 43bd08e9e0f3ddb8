#include "mrvclient/PopupMenu.h"

#include <QAction>
#include <QCursor>
#include <QMenu>
#include <QWidget>

namespace mrv::client {

namespace {
constexpr int kTwipsPerPixel = 15;
}

PopupMenu::PopupMenu(QObject* parent) : QObject(parent) {}

PopupMenu::~PopupMenu() = default;

int PopupMenu::AddItem(const QString& caption, const QString& second, int, int parent, int image, bool checked,
                       bool enabled, const QString& key)
{
    current_.append(Item{caption, second, parent, image, checked, enabled, key});
    return static_cast<int>(current_.size());
}

bool PopupMenu::LoadMenu(const QString& name)
{
    const auto it = stored_.constFind(name);
    current_ = it == stored_.constEnd() ? QList<Item>() : *it;
    return it != stored_.constEnd();
}

void PopupMenu::EnableItem(const QString& key, bool enabled)
{
    if (const int n = FindItem(key))
        current_[n - 1].enabled = enabled;
}

void PopupMenu::SetItemCaption(const QString& key, const QString& caption)
{
    if (const int n = FindItem(key))
        current_[n - 1].caption = caption;
}

void PopupMenu::CheckItem(const QString& key, bool checked) { CheckItem(FindItem(key), checked); }

void PopupMenu::CheckItem(int number, bool checked)
{
    if (number >= 1 && number <= ItemCount())
        current_[number - 1].checked = checked;
}

int PopupMenu::FindItem(const QString& key) const
{
    if (key.isEmpty())
        return 0;
    for (int i = 0; i < current_.size(); ++i)
        if (current_[i].key == key)
            return i + 1;
    return 0;
}

const PopupMenu::Item* PopupMenu::item(int number) const
{
    return number >= 1 && number <= ItemCount() ? &current_[number - 1] : nullptr;
}

QString PopupMenu::ItemKey(int number) const
{
    const Item* i = item(number);
    return i ? i->key : QString();
}

QString PopupMenu::ItemCaption(int number) const
{
    const Item* i = item(number);
    return i ? i->caption : QString();
}

QList<int> PopupMenu::Children(int parent) const
{
    QList<int> out;
    for (int i = 0; i < current_.size(); ++i)
        if (current_[i].parent == parent)
            out << i + 1;
    return out;
}

void PopupMenu::fill(QMenu* menu, int parent)
{
    for (const int n : Children(parent)) {
        const Item& it = current_[n - 1];
        if (it.caption == QLatin1String("-")) {
            menu->addSeparator();
            continue;
        }
        const QIcon icon = it.image >= 0 && it.image < images_.size() ? images_[it.image] : QIcon();
        QAction* action = nullptr;
        if (!Children(n).isEmpty()) {
            QMenu* sub = menu->addMenu(icon, it.caption);
            fill(sub, n);
            action = sub->menuAction();
        } else {
            action = menu->addAction(icon, it.caption);
            action->setData(n);
        }
        action->setEnabled(it.enabled);
        if (it.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
    }
}

int PopupMenu::Show(int x, int y)
{
    QMenu menu(owner_);
    fill(&menu, 0);
    QPoint at = QCursor::pos();
    // Either coordinate given as kAtPointer means the pointer: a caller that
    // passes the sentinel once must not get a menu at the far edge.
    if (x != kAtPointer && y != kAtPointer && owner_)
        at = owner_->mapToGlobal(QPoint(x / kTwipsPerPixel, y / kTwipsPerPixel));
    shown_ = &menu;
    QAction* chosen = menu.exec(at);
    shown_ = nullptr;
    const int number = chosen ? chosen->data().toInt() : 0;
    if (number > 0)
        emit Click(number);
    return number;
}

} // namespace mrv::client
