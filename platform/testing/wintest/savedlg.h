// Driving the save dialog from inside the program, for tests: the dialog is
// a real one while no scripted answer is armed for "GetSaveFileName".
#pragma once

#include <string>

#include "win/types.h"

// A real save dialog is showing.
bool PlatformTest_SaveDialogOpen();
// Types the name into the dialog's file name field and presses Save, as a
// person does; false when no dialog is open.
bool PlatformTest_SaveDialogAccept(const char* typed);
bool PlatformTest_SaveDialogCancel();
// The folder the open save dialog shows; "" when none is open.
std::string PlatformTest_SaveDialogFolder();
