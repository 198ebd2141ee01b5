// Pointers carried in an LPARAM. A Win16 LPARAM is 32 bits, too narrow for
// a pointer of this machine, so a message that carries one (WM_CREATE's
// CREATESTRUCT, a dialog's init parameter) carries a token that maps to it
// while the message is under way.
#include <map>

#include "win/user.h"

namespace {

std::map<LPARAM, void*> g_pointers;

}  // namespace

extern "C" {

LPARAM PlatformPointerToLParam(const void* p) {
    if (!p) return 0;
    static int32_t next = 0x10000;
    // Tokens stay clear of small numbers, so a stray coordinate pair is rarely one.
    int32_t token = next;
    next = next >= 0x7FFF0000 ? 0x10000 : next + 1;
    g_pointers[token] = const_cast<void*>(p);
    return token;
}

void* PlatformLParamToPointer(LPARAM lParam) {
    auto it = g_pointers.find(lParam);
    return it == g_pointers.end() ? nullptr : it->second;
}

void PlatformReleaseLParam(LPARAM lParam) { g_pointers.erase(lParam); }

}  // extern "C"
