// corvisk-copy: copies songs off an iPad from the command line, with the
// main window's connector, song choice and copy run. See CopyOptions.cpp
// for the usage and the exit statuses.
#include <QCoreApplication>

#include <iostream>
#include <string>
#include <vector>

#include "CopyCommand.h"
#include "CopyOptions.h"
#include "Version.h"
#include "platform/BrokenPipes.h"
#include "platform/ProgramFolder.h"

int main(int argc, char *argv[])
{
    // A reader of our report that ends early (corvisk-copy --list | head)
    // must not kill us before the connector is stopped.
    platform::ignoreBrokenPipes();
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    auto parsed = ParseCopyOptions(arguments);
    if (const std::string *error = std::get_if<std::string>(&parsed)) {
        std::cerr << "corvisk-copy: " << *error << "\nTry 'corvisk-copy --help' for more.\n";
        return csUsage;
    }
    TCopyOptions &options = std::get<TCopyOptions>(parsed);
    if (options.help) {
        std::cout << CopyUsage();
        return 0;
    }
    if (options.version) {
        std::cout << "corvisk-copy " << kVersion << "\n";
        return 0;
    }

    QCoreApplication application(argc, argv);
    TCopyCommand command(std::move(options), platform::programFolder());
    return command.Exec();
}
