// Everything the system calls of the layer, under its Windows names.
#pragma once

#include "win/types.h"
#include "win/kernel.h"
#include "win/gdi.h"
#include "win/user.h"
#include "win/commdlg.h"
#include "win/clipboard.h"
#include "win/dialog.h"
#include "win/entry.h"
#include "win/resource.h"
#include "win/shell.h"
