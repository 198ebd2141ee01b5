// The count of modal loops running, for work that must wait until none is.
#include "user/loop.h"

namespace plat {
namespace {

int g_modalLoops = 0;
void (*g_endedHook)() = nullptr;

}  // namespace

ModalLoopScope::ModalLoopScope() { ++g_modalLoops; }

ModalLoopScope::~ModalLoopScope() {
    if (--g_modalLoops == 0 && g_endedHook) g_endedHook();
}

int ModalLoopsRunning() { return g_modalLoops; }

void SetModalLoopsEndedHook(void (*hook)()) { g_endedHook = hook; }

}  // namespace plat
