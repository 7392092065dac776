#pragma once

#include <functional>

namespace testsupport {

// Runs steps as a user whom file permissions bind, and says whether they
// returned true. The super-user reads and writes every file, so for it the
// steps run in a forked child that has become "nobody" (what they change in
// memory is then lost; only the answer comes back). Call it where no other
// thread of the test holds a lock the steps need.
bool asOrdinaryUser(const std::function<bool()> &steps);

} // namespace testsupport
