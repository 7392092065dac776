// The copy-out run of TFormMain, its Copy/Stop button and the report.
// (Filled in by the copy-out's work.)
#include "FrmMain.h"

#include "controls/TCVKButton.h"

void TFormMain::CreateCopyOutControls()
{
    connect(ButtonCopy, &QAbstractButton::clicked, this, &TFormMain::ButtonCopyClick);
}

void TFormMain::ButtonCopyClick() {}

void TFormMain::CopyOneSong() {}

bool TFormMain::CopyInProgress() const
{
    return false;
}

void TFormMain::CopyServed() {}

void TFormMain::CopyTerminated() {}

void TFormMain::CopyRunLost() {}
