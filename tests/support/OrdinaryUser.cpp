/*
 * Hands the answer of a callback run in a forked child back through the child's exit status.
 */
#include "OrdinaryUser.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool asOrdinaryUser(const std::function<bool()> &steps)
{
    constexpr uid_t kNobody = 65534;
    if (::geteuid() != 0)
        return steps();
    const pid_t child = ::fork();
    // Groups and gid go before setuid, which gives up the right to change them.
    if (child == 0)
        ::_exit(::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && steps() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace testsupport
