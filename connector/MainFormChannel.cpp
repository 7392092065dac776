#include "MainFormChannel.h"

#include "ConnectorGlobals.h"

void sendToMainForm(channel::Code code)
{
    // The main window answers nothing we act on.
    platform::sendCopyData(MainFormHandle, selfhwnd, channel::kDwData, channel::codeBytes(code));
}
