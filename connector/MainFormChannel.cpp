#include "MainFormChannel.h"

#include "ConnectorGlobals.h"

void sendToMainForm(channel::Code code)
{
    sendToMainForm(channel::codeBytes(code));
}

void sendToMainForm(std::string_view bytes)
{
    // The main window answers nothing we act on.
    platform::sendCopyData(MainFormHandle, selfhwnd, channel::kDwData, bytes);
}
