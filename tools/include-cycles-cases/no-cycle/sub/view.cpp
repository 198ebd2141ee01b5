#include "view.h"
#include "leaf.h"
