#pragma once
// An ordered collection of the client's open windows of one kind, found
// again by their handles. Each window removes itself when it closes.
#include <QPointer>
#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::windows {

template <typename Window>
class WindowCollection {
public:
    struct Member {
        QString key;
        QPointer<Window> window;
    };
    void Add(Window* window, const QString& key = {}) { members_.push_back({key, window}); }
    // Removes the first member with that handle; nothing when there is none.
    void Remove(std::int32_t hwnd)
    {
        for (auto it = members_.begin(); it != members_.end(); ++it)
            if (it->window && it->window->hwnd() == hwnd) {
                members_.erase(it);
                return;
            }
        prune();
    }
    int Count()
    {
        prune();
        return static_cast<int>(members_.size());
    }
    // 1-based, as the collection counts.
    Window* Item(int index)
    {
        prune();
        return index >= 1 && index <= static_cast<int>(members_.size()) ? members_[index - 1].window.data()
                                                                         : nullptr;
    }
    Window* Last() { return Item(Count()); }
    // The 1-based position of the window with that handle, 0 when absent.
    int IndexOf(std::int32_t hwnd)
    {
        prune();
        for (std::size_t i = 0; i < members_.size(); ++i)
            if (members_[i].window->hwnd() == hwnd)
                return static_cast<int>(i + 1);
        return 0;
    }
    std::vector<Window*> Windows()
    {
        prune();
        std::vector<Window*> out;
        for (auto& m : members_)
            out.push_back(m.window);
        return out;
    }

private:
    // Windows deleted without closing leave no member behind.
    void prune()
    {
        std::erase_if(members_, [](const Member& m) { return m.window.isNull(); });
    }
    std::vector<Member> members_;
};

} // namespace mrv::windows
