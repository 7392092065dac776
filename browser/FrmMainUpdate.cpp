// The update check of TFormMain, its notice panel and the help page.
// (Filled in by the update check's work.)
#include "FrmMain.h"

#include "MainWindowLayout.h"
#include "controls/TsPanel.h"

void TFormMain::CreateUpdateControls()
{
    PanelInfo = new TsPanel(this);
    PanelInfo->setGeometry(layout::kInfoPanel);
    sPanel2 = new TsPanel(PanelInfo);
    sPanel2->setGeometry(layout::kInfoStrip);
    PanelInfo->hide();
}

void TFormMain::StartAutoUpdateCheck() {}

std::intptr_t TFormMain::UpdateReplyMessage(std::uintptr_t, std::intptr_t)
{
    return 0;
}

void TFormMain::ButtonInfoOKClick() {}

void TFormMain::ButtonInfoCancelClick() {}
