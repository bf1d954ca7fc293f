/*
 * Loads a subcommand's shared library for the length of one call and hands the entry's result back
 * as the exit code.
 */
#include "ModuleCommand.h"

#include "BenchCommand.h"

#include <cstdio>
#include <dlfcn.h>
#include <filesystem>

namespace {

std::string ModulePath(const char* module) {
    std::error_code error;
    // The link leads to the running executable, so the working directory does not matter. When it
    // cannot be read, the bare name is used; having no slash, it makes dlopen go through the
    // loader's search path.
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::string name = std::string("vellicor-bench-") + module + ".so";
    return error ? name : (executable.parent_path() / name).string();
}

} // namespace

int RunModuleCommand(const char* module, const std::vector<std::string>& words) {
    const std::string path = ModulePath(module);
    // Resolving all symbols now makes a module with an undefined function fail here, with a
    // message, and not in the middle of its run.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "vellicor-bench: cannot load %s: %s\n", path.c_str(), dlerror());
        return BenchFailure;
    }
    const auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, "VellicorBenchCommand"));
    if (!entry) {
        std::fprintf(stderr, "vellicor-bench: %s has no VellicorBenchCommand\n", path.c_str());
        dlclose(handle);
        return BenchFailure;
    }
    const int result = entry(words);
    dlclose(handle);
    return result;
}
