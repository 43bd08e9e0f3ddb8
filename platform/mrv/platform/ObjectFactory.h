#pragma once
// Creation of objects by ProgID ("Library.Class"), the stand-in for COM class
// factories: a library registers a maker per ProgID, and a caller creates a
// fresh instance by that name and gets nothing when no library registered
// it, as creating an unregistered class fails. ProgIDs compare without case.
#include <functional>
#include <memory>
#include <string_view>

namespace mrv::platform {

// Base of every object made through the factory.
class FactoryObject {
public:
    virtual ~FactoryObject() = default;
};

class ObjectFactory {
public:
    using Maker = std::function<std::unique_ptr<FactoryObject>()>;

    // Registers (or replaces) the maker of a ProgID; any thread.
    static void registerClass(std::string_view progId, Maker maker);
    static bool isRegistered(std::string_view progId);
    // A new instance, or nullptr when the ProgID is not registered.
    static std::unique_ptr<FactoryObject> create(std::string_view progId);

    // A new instance of the ProgID as T; nullptr when it is not registered
    // or its class is no T.
    template <class T>
    static std::unique_ptr<T> createAs(std::string_view progId)
    {
        std::unique_ptr<FactoryObject> object = create(progId);
        if (auto* typed = dynamic_cast<T*>(object.get())) {
            object.release();
            return std::unique_ptr<T>(typed);
        }
        return nullptr;
    }
};

} // namespace mrv::platform
