#pragma once
// The plain collection the records keep their items in: 1-based, items in
// insertion order, optional text keys that are unique within the collection
// and compare without regard to case. Items are shared (a caller may keep an
// item after it left the collection).
#include "mrv/platform/ComError.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace mrv::brennix {

template <typename T>
class Collection {
public:
    using Ptr = std::shared_ptr<T>;

private:
    struct Entry {
        QString key;
        Ptr item;
    };

public:
    int Count() const { return static_cast<int>(items_.size()); }

    // Adds an item; a key already present raises ComError 457.
    void Add(Ptr item, const QString& key = QString())
    {
        if (!key.isEmpty() && indexOf(key) >= 0)
            throw mrv::platform::ComError(457, "This key is already associated with an element of this collection");
        items_.push_back({key, std::move(item)});
    }

    // By position from 1; raises ComError 9 outside 1..Count().
    Ptr Item(int index) const { return items_.at(checked(index)).item; }
    // By key; raises ComError 5 when no item has it.
    Ptr Item(const QString& key) const
    {
        const int i = indexOf(key);
        if (i < 0)
            throw mrv::platform::ComError(5, "Invalid procedure call or argument");
        return items_[static_cast<size_t>(i)].item;
    }
    // By key; null when no item has it.
    Ptr find(const QString& key) const
    {
        const int i = indexOf(key);
        return i < 0 ? nullptr : items_[static_cast<size_t>(i)].item;
    }
    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    QString keyAt(int index) const { return items_.at(checked(index)).key; }

    void Remove(int index) { items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(checked(index))); }
    void Remove(const QString& key)
    {
        const int i = indexOf(key);
        if (i < 0)
            throw mrv::platform::ComError(5, "Invalid procedure call or argument");
        items_.erase(items_.begin() + i);
    }
    void Clear() { items_.clear(); }

    // Range-for over the items in order.
    class const_iterator {
    public:
        explicit const_iterator(typename std::vector<Entry>::const_iterator it) : it_(it) {}
        const Ptr& operator*() const { return it_->item; }
        const_iterator& operator++()
        {
            ++it_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return it_ != o.it_; }

    private:
        typename std::vector<Entry>::const_iterator it_;
    };
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

private:
    size_t checked(int index) const
    {
        if (index < 1 || index > Count())
            throw mrv::platform::ComError(9, "Subscript out of range");
        return static_cast<size_t>(index - 1);
    }
    int indexOf(const QString& key) const
    {
        if (key.isEmpty())
            return -1;
        for (size_t i = 0; i < items_.size(); ++i)
            if (!items_[i].key.isEmpty() && items_[i].key.compare(key, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }

    std::vector<Entry> items_;
};

} // namespace mrv::brennix
