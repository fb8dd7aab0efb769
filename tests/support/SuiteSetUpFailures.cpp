// A suite whose SetUpTestSuite fails has its tests reported as skipped, and
// CTest counts a skipped test as no failure: a fixture that could not even be
// built (a bundle that would not write, a player that would not start) would
// pass unseen. This listener ends the program with a failure at the first
// test of such a suite, before any skip is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
class SuiteSetUpFailures final : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo& test) override
    {
        const testing::TestSuite* suite = testing::UnitTest::GetInstance()->current_test_suite();
        if (suite == nullptr || !suite->ad_hoc_test_result().Failed())
            return;
        std::printf("[  FAILED  ] %s.%s: the suite's set-up failed (above)\n", test.test_suite_name(), test.name());
        std::fflush(stdout);
        std::_Exit(1);
    }
};

const bool kInstalled = []
{
    testing::UnitTest::GetInstance()->listeners().Append(new SuiteSetUpFailures);
    return true;
}();
} // namespace
