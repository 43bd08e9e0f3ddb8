/*
 * Puts a maker function for each helper class into the object factory. Create looks classes up by
 * their kProgId, so a new helper class needs its own line in RegisterClasses.
 */
#include "Fulbrisk/Fulbrisk.h"

#include <mutex>

namespace mrv::fulbrisk {

namespace {

template <class T>
void registerOne()
{
    mrv::platform::ObjectFactory::registerClass(T::kProgId, [] { return std::make_unique<T>(); });
}

} // namespace

void RegisterClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        registerOne<CLiveHelper>();
        registerOne<CIODevHelper>();
        registerOne<CRecHelper>();
        registerOne<CODRecHelper>();
        registerOne<CMDConfigHelper>();
        registerOne<CGroupHelper>();
    });
}

} // namespace mrv::fulbrisk
