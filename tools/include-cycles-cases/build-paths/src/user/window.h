// The window core: its code uses the input and widget units.
#pragma once
