#pragma once
#include "menu.h"
