#pragma once
// The host of property pages: a tab strip over a list of pages. The list
// order is fixed; a tab names its page by its tag, the page's 1-based place
// in the list, so removing tabs never moves a page. Collecting asks every
// page in list order (also pages without a tab) and stops at the first
// refusal, which is then shown. The camera and the I/O device properties
// windows are hosts.
#include "cameraprops/PropertyPage.h"

#include <QIcon>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <vector>

class QStackedWidget;
class QTabBar;

namespace mrv::client {

class PropertyHost : public QWidget {
    Q_OBJECT
public:
    explicit PropertyHost(QWidget* parent = nullptr);

    // Appends a page to the list (the host owns it); its tag is the new count.
    int addPage(PropertyPage* page);
    // Appends a tab showing the page of `tag`.
    void addTab(const QString& key, const QString& caption, int tag, const QIcon& icon = {});
    // Removes the tab of `key`; a tab not present is ignored. The page stays
    // in the list.
    void removeTab(const QString& key);
    bool hasTab(const QString& key) const;
    // The keys of the tabs present, in strip order.
    QStringList tabKeys() const;

    int pageCount() const { return static_cast<int>(pages_.size()); }
    // The page of a tag (1-based), null outside the list.
    PropertyPage* page(int tag) const;
    // Shows the page of `tag` (selecting its tab when it has one).
    void ShowPage(int tag);
    int currentPage() const { return current_; }
    // Asks every page in list order; the first refusing page is shown and
    // the later pages are not asked. 0 all accepted, -1 refused.
    std::int16_t RefreshData();

    QTabBar* tabStrip() const { return tabs_; }

signals:
    void tabChosen(const QString& key);

protected:
    // The operator chose a tab (before its page shows).
    virtual void onTabChosen(const QString& key) { (void)key; }

private:
    void tabClicked(int index);

    QTabBar* tabs_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    std::vector<PropertyPage*> pages_;
    int current_ = 0;
    bool selecting_ = false;
};

} // namespace mrv::client
