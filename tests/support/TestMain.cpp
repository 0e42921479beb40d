// The entry point of every test binary. A run in which a test skipped itself and none failed
// ends with the exit code that CTest reads as "skipped", so a skip never counts as a pass.

#include "tests/support/TestSupport.h"

#include <gmock/gmock.h>

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    int failed = RUN_ALL_TESTS();
    testsupport::releaseLibraryCaches();
    if (failed == 0 && testing::UnitTest::GetInstance()->skipped_test_count() > 0)
        return ZV_SKIPPED_EXIT_CODE;
    return failed;
}
