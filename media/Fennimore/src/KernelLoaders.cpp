/*
 * Opens the kernel library at run time and fills each kernel group's function pointers by name.
 * Load opens the file and finds the version query, Bind then agrees on a version and calls the
 * group's ResolveEntryPoints, and Unload closes the handle. Load has to come first, since symbol
 * yields null without an open module and both negotiation and resolving then fail. Every loader
 * object holds its own handle.
 */
#include "mrv/fennimore/KernelLoaders.h"

#include "mrv/platform/InstallationFolder.h"

#include <dlfcn.h>

#include <algorithm>

namespace mrv::fennimore {
namespace {

// Both bounds of every loader: the library must offer version 1.
const int kAcceptedVersion = 1;

} // namespace

MRVDLLBase::MRVDLLBase() : _path(DefaultLibraryPath()), _lowest(&kAcceptedVersion), _highest(&kAcceptedVersion) {}

MRVDLLBase::~MRVDLLBase()
{
    // Virtual dispatch in a destructor stops at this class, so an override of OnUnload in a
    // derived loader is not reached from here.
    OnUnload();
    if (_module != nullptr)
        dlclose(_module);
}

std::string MRVDLLBase::DefaultLibraryPath()
{
    // The address of a static object lies inside the binary that holds this code, which lets the
    // folder lookup identify that binary.
    static const int anchor = 0;
    return (mrv::platform::InstallationFolder::moduleDirOf(&anchor) / "libMRV_CV.so").string();
}

void* MRVDLLBase::symbol(const char* name) const
{
    return _module != nullptr ? dlsym(_module, name) : nullptr;
}

int MRVDLLBase::Load()
{
    // An open module is kept, so a path set after loading takes effect only once Unload has run.
    if (_module == nullptr) {
        // Only an absolute path: never a search of the library path.
        if (_path.empty() || _path.front() != '/')
            return 1;
        // RTLD_NOW makes unresolved symbols fail here instead of at a later kernel call;
        // RTLD_LOCAL keeps the library's names from resolving references in libraries loaded
        // afterwards.
        _module = dlopen(_path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (_module == nullptr)
            return 1;
    }
    _getVersion = reinterpret_cast<int (*)(int*, int*)>(symbol("MRV_DLLAPI_GetVersion"));
    return _getVersion != nullptr ? 0 : 1;
}

int MRVDLLBase::GetVersion(int* lo, int* hi)
{
    if (_getVersion == nullptr)
        return 1;
    return _getVersion(lo, hi) != 0 ? 1 : 0;
}

bool MRVDLLBase::CheckVersion()
{
    int lo = 0, hi = 0;
    if (GetVersion(&lo, &hi) != 0)
        return false;
    // The two ranges must overlap. With both bounds at 1, a library offering 1 to 3 passes and
    // gives min(1, 3) = 1, while one offering 2 to 3 is rejected because 1 < 2.
    if (*_lowest > hi || *_highest < lo)
        return false;
    _version = std::min(*_highest, hi);
    return true;
}

int MRVDLLBase::Unload()
{
    OnUnload();
    if (_module == nullptr)
        return 0;
    const int rc = dlclose(_module);
    _module = nullptr;
    _getVersion = nullptr;
    return rc != 0 ? 1 : 0;
}

int MRVDLLBase::Bind(int version)
{
    // An explicit version skips negotiation and goes straight to resolving.
    if (version == -1) {
        if (_version == -1 && !CheckVersion())
            return 1;
        version = _version;
    }
    return ResolveEntryPoints(version);
}

int MRVDLLBase::OnUnload()
{
    return 0;
}

int MRVDLLBase::ResolveEntryPoints(int /*version*/)
{
    return 0;
}

// The member's name doubles as the exported name, so renaming a member changes the lookup. A
// missing export returns 1 from the enclosing function, leaving the pointers before it set and the
// later ones untouched.
#define MRV_RESOLVE(name)                                                                                              \
    do {                                                                                                               \
        void* address = symbol(#name);                                                                                 \
        if (address == nullptr)                                                                                        \
            return 1;                                                                                                  \
        name = reinterpret_cast<decltype(name)>(address);                                                              \
    } while (false)

int IMOTTDET::ResolveEntryPoints(int /*version*/)
{
    MRV_RESOLVE(MRV_MOTTDET_Init);
    MRV_RESOLVE(MRV_MOTTDET_AddImage);
    MRV_RESOLVE(MRV_MOTTDET_Finalize);
    MRV_RESOLVE(MRV_MOTTDET_GetImageRGB);
    MRV_RESOLVE(MRV_MOTTDET_GetMRVOFImage);
    MRV_RESOLVE(MRV_MOTTDET_GetMRV32fImage);
    return 0;
}

int IRECTTRACK::ResolveEntryPoints(int /*version*/)
{
    MRV_RESOLVE(MRV_RECTTRACK_PredictFromRects);
    MRV_RESOLVE(MRV_RECTTRACK_IdentifyRects);
    MRV_RESOLVE(MRV_RECTTRACK_ResetHistory);
    MRV_RESOLVE(MRV_RECTTRACK_Initialize);
    MRV_RESOLVE(MRV_RECTTRACK_Finalize);
    return 0;
}

int IGRADDET::ResolveEntryPoints(int /*version*/)
{
    MRV_RESOLVE(MRV_GRADDET_Init);
    MRV_RESOLVE(MRV_GRADDET_Calculate);
    MRV_RESOLVE(MRV_GRADDET_GetSobelRGB);
    MRV_RESOLVE(MRV_GRADDET_GetPhaseRGB);
    MRV_RESOLVE(MRV_GRADDET_GetMask);
    MRV_RESOLVE(MRV_GRADDET_Finalize);
    return 0;
}

int ISEGDET::ResolveEntryPoints(int /*version*/)
{
    MRV_RESOLVE(MRV_SEGDET_Initialize);
    MRV_RESOLVE(MRV_SEGDET_Calculate);
    MRV_RESOLVE(MRV_SEGDET_Finalize);
    return 0;
}

int IVBARRIER::ResolveEntryPoints(int /*version*/)
{
    MRV_RESOLVE(MRV_VBARRIER_Init);
    MRV_RESOLVE(MRV_VBARRIER_AddRegion);
    MRV_RESOLVE(MRV_VBARRIER_AddCondition);
    MRV_RESOLVE(MRV_VBARRIER_CheckConditions);
    MRV_RESOLVE(MRV_VBARRIER_Finalize);
    return 0;
}

} // namespace mrv::fennimore
