#pragma once

// 1 while a drop-down list or calendar pop-up of the kit is open; the
// application's key routing stands aside meanwhile.
extern int g_bPopupActive;
