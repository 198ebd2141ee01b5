#include "user/widget.h"
#include "user/window.h"
