#pragma once
// Loaders of the analytics kernel library: one loader object per kernel
// group. A loader loads the library by absolute path (by default
// libMRV_CV.so in the folder of this library, which is the installation's
// library folder), negotiates an interface version and resolves the group's
// entry points by name.
#include <string>

namespace mrv::fennimore {

class MRVDLLBase {
public:
    MRVDLLBase();
    virtual ~MRVDLLBase();
    MRVDLLBase(const MRVDLLBase&) = delete;
    MRVDLLBase& operator=(const MRVDLLBase&) = delete;

    // 0 loaded (with MRV_DLLAPI_GetVersion), 1 failure.
    virtual int Load();
    // 1 when MRV_DLLAPI_GetVersion reported a failure (non-zero), else 0.
    virtual int GetVersion(int* lo, int* hi);
    // True when the library offers a version this loader accepts; the
    // negotiated version is then the highest common one.
    virtual bool CheckVersion();
    // 1 when releasing the library failed.
    virtual int Unload();
    // Negotiates (for -1, once) and resolves the entry points; 0 success.
    virtual int Bind(int version);
    virtual int OnUnload();
    virtual int ResolveEntryPoints(int version);

    // The library file loaded by Load (absolute).
    const std::string& libraryPath() const { return _path; }
    void setLibraryPath(std::string path) { _path = std::move(path); }
    int version() const { return _version; }
    bool loaded() const { return _module != nullptr; }

    // The default library: libMRV_CV.so beside the library holding this code.
    static std::string DefaultLibraryPath();

protected:
    // Address of an exported name, or null.
    void* symbol(const char* name) const;

    void* _module = nullptr;
    int (*_getVersion)(int*, int*) = nullptr;
    int _version = -1;
    std::string _path;
    const int* _lowest;
    const int* _highest;
};

} // namespace mrv::fennimore
