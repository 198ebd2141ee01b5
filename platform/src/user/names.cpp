// Registered window messages: numbers handed out by name, from 0xC000 up,
// so that programs and the common dialogs agree on a message without a
// number fixed in advance.
#include <QString>
#include <map>
#include <string>

#include "win/user.h"

namespace {

constexpr UINT kFirstRegistered = 0xC000;
constexpr UINT kLastRegistered = 0xFFFF;

std::map<std::string, UINT>& Registered() {
    static std::map<std::string, UINT> names;
    return names;
}

}  // namespace

extern "C" UINT RegisterWindowMessage(LPCSTR name) {
    if (!name || !*name) return 0;
    // Names match without regard to case, as atoms do.
    const std::string key = QString::fromLatin1(name).toLower().toStdString();
    auto& names = Registered();
    if (auto it = names.find(key); it != names.end()) return it->second;
    const UINT next = kFirstRegistered + static_cast<UINT>(names.size());
    if (next > kLastRegistered) return 0;
    names.emplace(key, next);
    return next;
}
