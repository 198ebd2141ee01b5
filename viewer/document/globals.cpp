/*
 * Gives storage to the two handles that globals.h only declares.
 */
#include "document/globals.h"

HWND MainWindow = 0;
HINSTANCE ProgramInstance = 0;
