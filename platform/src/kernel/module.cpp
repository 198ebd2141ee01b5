// Module file names, procedure instances and the fatal exit.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "kernel/handles.h"
#include "win/kernel.h"

namespace {

// Modules found by address, by handle. Module handles are made stock: a
// loaded library stays for the life of the process and is not a leak.
struct ModuleTable {
    std::map<HMODULE, std::string> pathOf;
    std::map<std::string, HMODULE> handleOf;
};

ModuleTable& modules() {
    static auto* t = new ModuleTable;
    return *t;
}

std::string ProgramPath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return std::string();
    return std::string(buf, static_cast<size_t>(n));
}

HMODULE ModuleForPath(const std::string& path) {
    ModuleTable& t = modules();
    auto it = t.handleOf.find(path);
    if (it != t.handleOf.end()) return it->second;
    HMODULE h = plat::HandleAlloc(ObjectKind::Module, nullptr, true);
    if (h == 0) return 0;
    t.handleOf[path] = h;
    t.pathOf[h] = path;
    return h;
}

}  // namespace

int16_t GetModuleFileName(HMODULE module, LPSTR buf, int16_t bufSize) {
    if (!buf || bufSize <= 0) return 0;
    std::string path;
    auto it = modules().pathOf.find(module);
    if (it != modules().pathOf.end()) path = it->second;
    else if (module == 0 || plat::HandleKind(module) == ObjectKind::Module) path = ProgramPath();
    else {
        buf[0] = '\0';
        return 0;
    }
    size_t n = path.size();
    if (n > static_cast<size_t>(bufSize) - 1) n = static_cast<size_t>(bufSize) - 1;
    std::memcpy(buf, path.data(), n);
    buf[n] = '\0';
    return static_cast<int16_t>(n);
}

HMODULE GetModuleOfAddress(const void* addr) {
    if (!addr) return ModuleForPath(ProgramPath());
    Dl_info info;
    if (::dladdr(addr, &info) == 0 || !info.dli_fname || !*info.dli_fname) return 0;
    std::string path = info.dli_fname;
    // The main program is reported by the name it was started with; use the
    // same full path as the program's own module.
    if (path.find('/') == std::string::npos) path = ProgramPath();
    char real[PATH_MAX];
    if (::realpath(path.c_str(), real)) path = real;
    return ModuleForPath(path);
}

FARPROC MakeProcInstance(FARPROC proc, HINSTANCE) { return proc; }
void FreeProcInstance(FARPROC) {}

void FatalAppExit(UINT, LPCSTR message) {
    std::fprintf(stderr, "%s\n", message ? message : "");
    std::fflush(stderr);
    ::_exit(3);
}
