#pragma once
// A window's pop-up menus: built once, stored under names, loaded by name as
// a fresh copy (so changes made to one showing never reach the next), then
// adjusted and shown. Items are numbered from 1 in the order they were added;
// an item with a parent number is shown in that item's sub-menu. The choice
// comes back as Click(item number); a menu closed without a choice raises
// nothing.
#include <QHash>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QMenu>
#include <QWidget>

namespace mrv::client {

class PopupMenu : public QObject {
    Q_OBJECT
public:
    // Show() at the mouse pointer rather than at a position.
    static constexpr int kAtPointer = 2147483647;

    struct Item {
        QString caption; // "-" is a separator
        QString second;
        int parent = 0;
        int image = -1;
        bool checked = false;
        bool enabled = true;
        QString key;
    };

    explicit PopupMenu(QObject* parent = nullptr);
    ~PopupMenu() override;

    // Item images by index (an index outside the list shows none).
    void setImageList(QList<QIcon> images) { images_ = std::move(images); }
    // The window the menus are shown over; positions are in its twips.
    void setOwner(QWidget* owner) { owner_ = owner; }

    void Clear() { current_.clear(); }
    // Appends an item and returns its number (1 or more).
    int AddItem(const QString& caption, const QString& second, int reserved, int parent, int image, bool checked,
                bool enabled, const QString& key);
    void StoreMenu(const QString& name) { stored_.insert(name, current_); }
    // A fresh copy of the stored menu; false (and an empty menu) for a name
    // never stored.
    bool LoadMenu(const QString& name);
    // Nothing happens for a key the current menu lacks.
    void EnableItem(const QString& key, bool enabled);
    void SetItemCaption(const QString& key, const QString& caption);
    void CheckItem(const QString& key, bool checked);
    void CheckItem(int item, bool checked);

    // The number of the item with `key`, 0 when there is none.
    int FindItem(const QString& key) const;
    QString ItemKey(int item) const;
    QString ItemCaption(int item) const;
    int ItemCount() const { return static_cast<int>(current_.size()); }
    // The item (nullptr outside 1 .. ItemCount()).
    const Item* item(int number) const;
    const Item* item(const QString& key) const { return item(FindItem(key)); }
    // The numbers of the items under `parent` (0: the menu itself), in order.
    QList<int> Children(int parent) const;

    // Shows the current menu until it closes: at (x, y) twips of the owner,
    // or at the mouse pointer when either is kAtPointer. The chosen item's number, 0
    // when none was chosen; a choice also raises Click.
    int Show(int x, int y);
    // The menu while Show() runs (nullptr otherwise).
    QMenu* shownMenu() const { return shown_; }

signals:
    void Click(int ItemNumber);

private:
    void fill(QMenu* menu, int parent);

    QList<Item> current_;
    QHash<QString, QList<Item>> stored_;
    QList<QIcon> images_;
    QPointer<QWidget> owner_;
    QPointer<QMenu> shown_;
};

} // namespace mrv::client
