// The process entry: the layer makes the application, joins the arguments
// into the command line and calls WinMain.
#include "main.h"
#include "win/entry.h"

int main(int argc, char** argv) { return PlatformMain(argc, argv, WinMain, "orvane"); }
