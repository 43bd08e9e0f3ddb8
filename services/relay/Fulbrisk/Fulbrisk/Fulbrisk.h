#pragma once
// The relay helper library: its classes are made by ProgID through the
// platform's object factory, a fresh instance for each use.
#include "Fulbrisk/CGroupHelper.h"
#include "Fulbrisk/CIODevHelper.h"
#include "Fulbrisk/CLiveHelper.h"
#include "Fulbrisk/CMDConfigHelper.h"
#include "Fulbrisk/CODRecHelper.h"
#include "Fulbrisk/CRecHelper.h"

#include "mrv/platform/ObjectFactory.h"

namespace mrv::fulbrisk {

// Registers the six ProgIDs with the factory (once; any thread).
void RegisterClasses();

// A fresh instance of T made by its ProgID (registering the classes first).
template <class T>
std::unique_ptr<T> Create()
{
    RegisterClasses();
    return mrv::platform::ObjectFactory::createAs<T>(T::kProgId);
}

} // namespace mrv::fulbrisk
