#include "TerminationRequests.h"

#include "EndRequests.h"

#include <csignal>
#include <pthread.h>
#include <thread>

void endLoopOnTerminationRequests(platform::TaskPoster loop)
{
    sigset_t requests;
    sigemptyset(&requests);
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&requests, number);
    // Threads started later inherit the mask.
    if (::pthread_sigmask(SIG_BLOCK, &requests, nullptr) != 0)
        return;
    std::thread([requests, loop = std::move(loop)] {
        int number = 0;
        if (::sigwait(&requests, &number) == 0) {
            // Long work on the loop's thread looks at this; the loop ends by the post.
            noteEndRequested();
            loop.post([] { platform::postQuitMessage(0); });
        }
    }).detach();
}
