#include "EncoderLibrary.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/TrustedFile.h"

#include <dlfcn.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace mrv::lindqvar {
namespace {

template <typename F>
bool bind(void* module, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(module, name));
    return function != nullptr;
}

std::optional<EncoderLibrary> load(const std::string& path)
{
    // Its code runs inside the service: a library that someone other than
    // root or the suite's user could have written is never loaded.
    if (std::string why; !mrv::platform::isTrustedFile(path, &why)) {
        std::fprintf(stderr, "lindqvar: refused the encoder library %s: %s\n",
                     mrv::platform::logText(path).c_str(), why.c_str());
        return std::nullopt;
    }
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        return std::nullopt;
    EncoderLibrary lib;
    if (bind(module, "MRVENC_Create", lib.Create) && bind(module, "MRVENC_Init", lib.Init) &&
        bind(module, "MRVENC_GetFrame", lib.GetFrame) && bind(module, "MRVENC_GetFrameEx", lib.GetFrameEx) &&
        bind(module, "MRVENC_Destroy", lib.Destroy))
        return lib;
    dlclose(module);
    return std::nullopt;
}

} // namespace

const EncoderLibrary* EncoderLibrary::get(const char* fileName)
{
    // One thread uses the encoders; a library that failed is tried again at
    // the next use (it may have been installed meanwhile).
    static std::map<std::string, EncoderLibrary> loaded;
    if (const auto it = loaded.find(fileName); it != loaded.end())
        return &it->second;
    // The suite's libraries lie in lib/ beside the programs' bin/.
    const auto folder = mrv::platform::InstallationFolder::executableDir().parent_path() / "lib";
    const auto lib = load((folder / fileName).string());
    if (!lib)
        return nullptr;
    return &loaded.emplace(fileName, *lib).first->second;
}

} // namespace mrv::lindqvar
