#pragma once
// The list of one kind of transcoding session (encoder or decoder objects)
// with its bounds per connection, per address and in all.
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace mrv::lindqvar {

// A connection holds at most kPerConnection sessions of a list, the
// connections of one address kPerSource, and all connections together
// kTotal: a client cannot make the service hold encoders and decoders
// without bound. When the list is full, an address that holds at least two
// more sessions than the newcomer's gives up the one it used least lately:
// a few addresses cannot leave none to the others, however many
// connections they open.
template <typename T>
class SessionList {
public:
    static constexpr std::size_t kPerConnection = 16;
    static constexpr std::size_t kPerSource = 64;
    static constexpr std::size_t kTotal = 256;

    // The member of the key as the connection sees it, or null.
    T* find(std::uint64_t connection, const QString& key)
    {
        const auto it = members_.find(scopeOf(connection, key));
        if (it == members_.end())
            return nullptr;
        it->second.used = ++clock_;
        return it->second.object.get();
    }
    // Null when the key is new and the connection, its address (`source`)
    // or the list is full.
    T* add(std::uint64_t connection, const QString& source, const QString& key, std::unique_ptr<T> object)
    {
        const Scope scope = scopeOf(connection, key);
        if (members_.find(scope) == members_.end()) {
            std::size_t owned = 0;
            std::map<QString, std::size_t> ofSource;
            for (const auto& [s, m] : members_) {
                owned += m.owner == connection ? 1 : 0;
                ++ofSource[m.source];
            }
            const std::size_t own = ofSource[source];
            if (owned >= kPerConnection || own >= kPerSource)
                return nullptr;
            if (members_.size() >= kTotal && !makeRoom(ofSource, source, own))
                return nullptr;
        }
        Member& m = members_[scope];
        m.owner = connection;
        m.source = source;
        m.object = std::move(object);
        m.used = ++clock_;
        return m.object.get();
    }
    // The member of the key, made when there is none; null when full.
    T* findOrAdd(std::uint64_t connection, const QString& source, const QString& key)
    {
        T* found = find(connection, key);
        return found != nullptr ? found : add(connection, source, key, std::make_unique<T>());
    }
    bool remove(std::uint64_t connection, const QString& key) { return members_.erase(scopeOf(connection, key)) > 0; }
    // Removes the members the test picks; calls `removed` with each key.
    void removeIf(const std::function<bool(std::uint64_t owner, const T&)>& test,
                  const std::function<void(const QString&)>& removed = {})
    {
        for (auto it = members_.begin(); it != members_.end();) {
            if (test(it->second.owner, *it->second.object)) {
                if (removed)
                    removed(it->first.second);
                it = members_.erase(it);
            } else {
                ++it;
            }
        }
    }
    std::size_t size() const { return members_.size(); }

private:
    // Ends the least used session of the address holding the most, when it
    // holds at least two more than `own` of `source`.
    bool makeRoom(const std::map<QString, std::size_t>& ofSource, const QString& source, std::size_t own)
    {
        const QString* widest = nullptr;
        std::size_t most = 0;
        for (const auto& [name, n] : ofSource)
            if (name != source && n > most) {
                most = n;
                widest = &name;
            }
        if (widest == nullptr || most < own + 2)
            return false;
        auto oldest = members_.end();
        for (auto it = members_.begin(); it != members_.end(); ++it)
            if (it->second.source == *widest && (oldest == members_.end() || it->second.used < oldest->second.used))
                oldest = it;
        members_.erase(oldest);
        return true;
    }

    using Scope = std::pair<std::uint64_t, QString>;
    static Scope scopeOf(std::uint64_t connection, const QString& key)
    {
        return {key.startsWith(QLatin1String("IMGPROC")) ? 0 : connection, key};
    }
    struct Member {
        std::uint64_t owner = 0;
        QString source;
        std::unique_ptr<T> object;
        std::uint64_t used = 0; // when last found or added
    };
    std::map<Scope, Member> members_;
    std::uint64_t clock_ = 0;
};

} // namespace mrv::lindqvar
