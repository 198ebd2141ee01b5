// The viewer as its users start it, signalling as soon as its first paint is
// on the screen and ending then: the layer's loop goes idle only after the
// window showed the text that start-up painted.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "document/globals.h"
#include "document/layout.h"
#include "main.h"
#include "win/entry.h"
#include "wintest/user.h"
#include "win/user.h"

int main(int argc, char** argv) {
    bool closing = false;
    PlatformTest_SetIdleHook([&] {
        if (!closing && MainWindow) {
            closing = true;
            // The benchmark passes a pipe's writing end; one byte on it
            // marks the moment the first paint is on the screen: 2 when
            // the lines were still being counted then, else 1.
            if (const char* fd = std::getenv("FIRSTPAINT_FD")) {
                char byte = LinesBeingCounted() ? 2 : 1;
                if (write(std::atoi(fd), &byte, 1) != 1) std::perror("first paint signal");
            }
            PostMessage(MainWindow, WM_CLOSE, 0, 0);
        }
    });
    return PlatformMain(argc, argv, WinMain, "orvane");
}
