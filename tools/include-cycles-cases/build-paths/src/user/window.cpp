#include "user/input.h"
#include "user/widget.h"
#include "user/window.h"
