// The viewer as its users start it, ending as soon as its first paint is on
// the screen: the layer's loop goes idle only after the window showed the
// text that start-up painted.
#include "document/globals.h"
#include "main.h"
#include "win/entry.h"
#include "win/testing_user.h"
#include "win/user.h"

int main(int argc, char** argv) {
    bool closing = false;
    PlatformTest_SetIdleHook([&] {
        if (!closing && MainWindow) {
            closing = true;
            PostMessage(MainWindow, WM_CLOSE, 0, 0);
        }
    });
    return PlatformMain(argc, argv, WinMain, "orvane");
}
