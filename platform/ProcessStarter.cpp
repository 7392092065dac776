/*
 * Starts a child program with posix_spawn and tracks when it ends. startProcess gathers file
 * actions and attributes under one ok flag, picks the environment, spawns, and destroys both spawn
 * objects whether or not that worked. A detached thread then waits for the child and clears the
 * flag that the returned StartedProcess shares with its copies.
 */
#include "ProcessStarter.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <thread>
#include <vector>

#include "HugePages.h"

extern char **environ;

namespace platform {

namespace {

// Ours, with the allocator's tunables set for huge heap pages.
std::vector<std::string> environmentWithHugeHeapPages()
{
    const std::string prefix = std::string(kAllocatorTunables) + "=";
    std::vector<std::string> environment;
    const char *tunables = nullptr;
    // An earlier setting is held back here and merged into the one entry added at the end, so the
    // child does not get the variable twice. tunables stays null when it was not set.
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (std::string_view(*entry).starts_with(prefix))
            tunables = *entry + prefix.size();
        else
            environment.emplace_back(*entry);
    }
    environment.push_back(prefix + tunablesWithHugeHeapPages(tunables));
    return environment;
}

} // namespace

StartedProcess startProcess(const std::string &program, const std::string &workingFolder, ChildStreams streams,
                            ChildHeap heap)
{
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (::posix_spawn_file_actions_init(&actions) != 0)
        return {};
    if (::posix_spawnattr_init(&attributes) != 0) {
        ::posix_spawn_file_actions_destroy(&actions);
        return {};
    }

    // File actions run in the child in the order they are added, so a relative program path is
    // looked up from workingFolder.
    bool ok = workingFolder.empty() || ::posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str()) == 0;
    if (streams != ChildStreams::Inherit) {
        ok = ok && ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0) == 0;
        ok = ok && ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0) == 0;
    }
    if (streams == ChildStreams::Discard)
        ok = ok && ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0) == 0;
    // Nothing of ours leaks into the child: descriptors that libraries left
    // open without close-on-exec would hold sockets and files for its life.
    ok = ok && ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
    // Ignored signals and the blocked mask survive an exec, so both are reset. The values set here
    // take effect only through the matching flags.
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ok = ok && ::posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
         ::posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
         ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                     POSIX_SPAWN_SETSIGDEF) == 0;

    std::vector<std::string> environment;
    std::vector<char *> envp;
    if (heap == ChildHeap::HugePages) {
        environment = environmentWithHugeHeapPages();
        // envp points into the strings of environment, which must therefore stay unchanged until
        // the spawn is done.
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
    pid_t child = -1;
    char *argv[] = {const_cast<char *>(program.c_str()), nullptr};
    ok = ok && ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv,
                             envp.empty() ? environ : envp.data()) == 0;

    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (!ok)
        return {};
    StartedProcess started;
    started.pid_ = child;
    started.running_ = std::make_shared<std::atomic<bool>>(true);
    // The thread holds its own share of the flag, so it can still store to it after the last
    // StartedProcess copy is gone.
    std::thread([child, running = started.running_] {
        ::waitpid(child, nullptr, 0);
        running->store(false);
    }).detach();
    return started;
}

} // namespace platform
