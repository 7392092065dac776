#include "platform/HugePages.h"

#include <gtest/gtest.h>

namespace {

// The heap's huge-page setting is added to whatever else the tunables say,
// and a setting of the user's own for it wins.
TEST(HugeHeapPages, AreAddedToTheTunablesUnlessTheySayOtherwise)
{
    struct Case {
        const char *current, *expected;
    };
    for (const Case &c : {Case{nullptr, "glibc.malloc.hugetlb=1"},
                          Case{"", "glibc.malloc.hugetlb=1"},
                          Case{"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
                          Case{"glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0"},
                          Case{"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2",
                               "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2"},
                          // Another setting whose name only begins alike.
                          Case{"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:glibc.malloc.hugetlb=1"}}) {
        SCOPED_TRACE(c.current ? c.current : "(unset)");
        EXPECT_EQ(platform::tunablesWithHugeHeapPages(c.current), c.expected);
    }
}

} // namespace
