// The fault tests' entry. A case that needs a scratch volume skips when mounting is
// refused; the run then tells ctest so (kSkippedExitCode, the test's SKIP_RETURN_CODE)
// instead of passing, and fails where the mount must work (FAULTS_REQUIRE_MOUNT set, as CI
// sets it). A failure wins over a skip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

const int kSkippedExitCode = 77;

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (RUN_ALL_TESTS() != 0) return 1;
    const int skipped = ::testing::UnitTest::GetInstance()->skipped_test_count();
    if (skipped == 0) return 0;
    const char* required = std::getenv("FAULTS_REQUIRE_MOUNT");
    if (required && *required && *required != '0') {
        std::fprintf(stderr, "%d test(s) skipped where every scratch volume must mount\n", skipped);
        return 1;
    }
    return kSkippedExitCode;
}
