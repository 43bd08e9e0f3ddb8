#pragma once
// One of the console's lists of alarm windows, keyed by window handle and
// kept in the order the windows were added.
#include "mrvwindows/ShellWindow.h"

#include <QPointer>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace mrv::varneth {

class ViewerList {
public:
    void add(mrv::windows::ShellWindow* w) { items_.emplace_back(w->hwnd(), w); }
    bool contains(std::int32_t hwnd) const { return find(hwnd) != items_.end(); }
    // The window under `hwnd`; null when there is none or it has gone.
    mrv::windows::ShellWindow* window(std::int32_t hwnd) const
    {
        const auto it = find(hwnd);
        return it == items_.end() ? nullptr : it->second.data();
    }
    bool remove(std::int32_t hwnd)
    {
        const auto it = find(hwnd);
        if (it == items_.end())
            return false;
        items_.erase(it);
        return true;
    }
    int size() const { return static_cast<int>(items_.size()); }
    bool empty() const { return items_.empty(); }
    std::int32_t key(int i) const { return items_[static_cast<std::size_t>(i)].first; }
    mrv::windows::ShellWindow* at(int i) const { return items_[static_cast<std::size_t>(i)].second.data(); }

private:
    using Item = std::pair<std::int32_t, QPointer<mrv::windows::ShellWindow>>;
    std::vector<Item>::const_iterator find(std::int32_t hwnd) const
    {
        return std::find_if(items_.begin(), items_.end(), [hwnd](const Item& i) { return i.first == hwnd; });
    }
    std::vector<Item> items_;
};

} // namespace mrv::varneth
