#include "cameraprops/PropertyHost.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

namespace mrv::client {

namespace {

// The application's style with half its room beside each tab's caption.
class NarrowTabs : public QProxyStyle {
public:
    explicit NarrowTabs(QObject* owner) : QProxyStyle(QApplication::style()->name()) { setParent(owner); }
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        return metric == PM_TabBarTabHSpace ? value / 2 : value;
    }
};

} // namespace

PropertyHost::PropertyHost(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("Tab_props"));
    tabs_->setExpanding(false);
    tabs_->setDrawBase(true);
    // Every tab stays in sight rather than some of them behind scroll
    // arrows: a little less space beside each caption, and only where the
    // bar is still too short for them all, captions shortened (the full
    // caption in the tab's tooltip).
    tabs_->setStyle(new NarrowTabs(tabs_));
    tabs_->setUsesScrollButtons(false);
    tabs_->setElideMode(Qt::ElideRight);
    stack_ = new QStackedWidget(this);
    stack_->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(tabs_);
    layout->addWidget(stack_, 1);
    connect(tabs_, &QTabBar::currentChanged, this, &PropertyHost::tabClicked);
}

int PropertyHost::addPage(PropertyPage* page)
{
    pages_.push_back(page);
    page->setWindowFlags(Qt::Widget);
    stack_->addWidget(page);
    const int tag = pageCount();
    if (current_ == 0)
        ShowPage(tag);
    return tag;
}

void PropertyHost::addTab(const QString& key, const QString& caption, int tag, const QIcon& icon)
{
    selecting_ = true;
    const int index = tabs_->addTab(icon, caption);
    tabs_->setTabToolTip(index, caption);
    tabs_->setTabData(index, QVariantList{key, tag});
    if (tag == current_)
        tabs_->setCurrentIndex(index);
    selecting_ = false;
}

void PropertyHost::removeTab(const QString& key)
{
    for (int i = 0; i < tabs_->count(); ++i) {
        if (tabs_->tabData(i).toList().value(0).toString() == key) {
            // Taking a tab away moves no page: the shown page stays.
            selecting_ = true;
            tabs_->removeTab(i);
            selecting_ = false;
            ShowPage(current_);
            return;
        }
    }
}

bool PropertyHost::hasTab(const QString& key) const { return tabKeys().contains(key); }

QStringList PropertyHost::tabKeys() const
{
    QStringList keys;
    for (int i = 0; i < tabs_->count(); ++i)
        keys << tabs_->tabData(i).toList().value(0).toString();
    return keys;
}

PropertyPage* PropertyHost::page(int tag) const
{
    return tag >= 1 && tag <= pageCount() ? pages_[static_cast<std::size_t>(tag - 1)] : nullptr;
}

void PropertyHost::ShowPage(int tag)
{
    PropertyPage* p = page(tag);
    if (!p)
        return;
    current_ = tag;
    stack_->setCurrentWidget(p);
    selecting_ = true;
    int index = -1;
    for (int i = 0; i < tabs_->count(); ++i)
        if (tabs_->tabData(i).toList().value(1).toInt() == tag)
            index = i;
    // A page without a tab (a refusal from one whose tab was removed) is
    // shown all the same; no tab then looks chosen.
    if (index >= 0)
        tabs_->setCurrentIndex(index);
    selecting_ = false;
}

void PropertyHost::tabClicked(int index)
{
    if (selecting_ || index < 0)
        return;
    const QVariantList data = tabs_->tabData(index).toList();
    const QString key = data.value(0).toString();
    onTabChosen(key);
    emit tabChosen(key);
    ShowPage(data.value(1).toInt());
}

std::int16_t PropertyHost::RefreshData()
{
    for (int tag = 1; tag <= pageCount(); ++tag) {
        if (page(tag)->RefreshData() != 0) {
            ShowPage(tag);
            return -1;
        }
    }
    return 0;
}

} // namespace mrv::client
