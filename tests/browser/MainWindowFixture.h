#pragma once

#include <QStringList>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "browser/FrmMain.h"
#include "support/SimulatedIPad.h"
#include "support/TempFolder.h"

// The main window in a program folder of its own: the real connector and the
// simulated device library beside it, devices/ for simulated iPads, private
// endpoint and configuration folders, dialogs answered by the hooks, and
// every status text recorded from the corvisk.status log. Whatever is left
// running is stopped when the test ends.
class MainWindowFixture : public testing::Test {
public:
    // Runs Qt's loop until done() holds; false after the patience ran out.
    static bool waitUntil(const std::function<bool()> &done,
                          std::chrono::milliseconds patience = std::chrono::seconds(30));

protected:
    MainWindowFixture();
    ~MainWindowFixture() override;

    // Makes the window (which starts the connector) and shows it.
    TFormMain &openWindow();

    // Plugs in a simulated iPad; without songs it has no databases at all.
    // Each song's file holds songBytes bytes; reads pause readDelayMs per chunk.
    void plugIn(const std::string &serial, const testsupport::LibrarySpec &library, std::size_t songBytes = 0,
                int readDelayMs = 0);
    void unplug(const std::string &serial);
    static testsupport::LibrarySpec songs(int count);

    // The status texts set so far, in order.
    static QStringList statusTexts();
    // Running connector processes of this program folder.
    int connectorProcesses() const;
    bool connectorWindowExists() const;

    testsupport::TempFolder root;
    const std::filesystem::path programFolder;
    devicelib::SimDeviceWriter writer;
    std::unique_ptr<TFormMain> form;
};
