// The category lists of TFormMain, their tab buttons and the "File" panel.
// (Filled in by the category lists' work.)
#include "FrmMain.h"

void TFormMain::CreateCategoryListControls() {}

void TFormMain::DisPlayOtherInit() {}

void TFormMain::DisPlayOther() {}

void TFormMain::SetCategoryListsVisible(bool, bool, bool) {}
