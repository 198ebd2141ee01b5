#include "user/input.h"
#include "user/window.h"
