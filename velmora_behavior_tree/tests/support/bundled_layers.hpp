// Some tests check mends that only the bundled BehaviorTree.CPP layer makes (where the real
// library fails or ends the process). Built against an installed BehaviorTree.CPP they skip.
#pragma once

#include <gtest/gtest.h>

namespace velmora::testing {

#ifdef VELMORA_BUNDLED_BTCPP
inline constexpr bool kBundledBtcpp = true;
#else
inline constexpr bool kBundledBtcpp = false;
#endif

}  // namespace velmora::testing

// Skips the rest of the test unless the bundled BehaviorTree.CPP layer is built.
#define VELMORA_ONLY_WITH_BUNDLED_BTCPP()             \
  if (!::velmora::testing::kBundledBtcpp) {           \
    GTEST_SKIP() << "tests a mend that only the "     \
                    "bundled BehaviorTree.CPP makes"; \
  }
