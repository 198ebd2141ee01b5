// COMMDLG operations of the layer, under their Windows names.
#pragma once

#include "win/types.h"
