/*
 * Defines the one shared global declared in the header; it starts at zero.
 */
#include "uikit/popup_state.h"

int g_bPopupActive = 0;
