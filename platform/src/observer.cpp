// The observer a test kit installed; none in the shipped program.
#include "observer.h"

namespace plat {
namespace {

Observer* g_observer = nullptr;

}  // namespace

Observer* TheObserver() { return g_observer; }

void SetObserver(Observer* observer) { g_observer = observer; }

}  // namespace plat
