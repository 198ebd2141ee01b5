#include "menu.h"
#include "sub/view.h"
