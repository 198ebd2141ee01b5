/*
 * Defines the shared view settings, preset to defaults, and font flags that start as unavailable.
 */
#include "document/viewsettings.h"

ViewSettingsRecord ViewSettings = kDefaultViewSettings;
int16_t JianTiAvailable = 0;
int16_t FanTiAvailable = 0;
