// The search box of TFormMain. (Filled in by the search's work.)
#include "FrmMain.h"

void TFormMain::CreateSearchControls() {}

void TFormMain::SetSearchBoxVisible(bool) {}
