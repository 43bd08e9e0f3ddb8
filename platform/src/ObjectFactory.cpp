/*
 * Keeps a process-wide table from class names to makers, filled by registerClass() and read by
 * create(), with one mutex around each access. Names are folded to lower case on both sides, so
 * lookups ignore ASCII case.
 */
#include "mrv/platform/ObjectFactory.h"

#include <map>
#include <mutex>
#include <string>

namespace mrv::platform {

namespace {

std::string folded(std::string_view progId)
{
    std::string key(progId);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

struct Registry {
    std::mutex mutex;
    std::map<std::string, ObjectFactory::Maker> makers;
};

Registry& registry()
{
    static Registry* r = new Registry; // never freed: makers may be asked for while statics are destroyed
    return *r;
}

} // namespace

void ObjectFactory::registerClass(std::string_view progId, Maker maker)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Registering a name again replaces its earlier maker.
    r.makers[folded(progId)] = std::move(maker);
}

bool ObjectFactory::isRegistered(std::string_view progId)
{
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    return r.makers.count(folded(progId)) != 0;
}

std::unique_ptr<FactoryObject> ObjectFactory::create(std::string_view progId)
{
    // Copied out under the lock and called after it is released, so a maker may itself use the
    // factory without deadlock.
    Maker maker;
    {
        Registry& r = registry();
        std::lock_guard lock(r.mutex);
        const auto it = r.makers.find(folded(progId));
        if (it == r.makers.end())
            return nullptr;
        maker = it->second;
    }
    return maker ? maker() : nullptr;
}

} // namespace mrv::platform
