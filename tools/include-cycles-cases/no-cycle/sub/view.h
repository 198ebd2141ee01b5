#pragma once
#include "leaf.h"
