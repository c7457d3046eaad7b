// Record numbering over a long run: from 1, shown modulo 128, with the 8-bit
// counter wrapping after 255.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log_capture.hpp"
#include "logger.hpp"

namespace {

// 260 records cross the 128 display wrap twice and the 256 counter wrap once.
constexpr int kRecordCount = 260;

TEST(LoggerNumbering, CountsFromOneShowsModulo128AndSkipsRecordsBelowThreshold) {
  const std::vector<std::string> lines = velmora::test::captureStdoutLines([] {
    for (int record = 1; record <= kRecordCount; ++record) {
      // Expected neither in lines nor in the counter. The size check below relies on this
      // program's environment setting a threshold that drops DEBUG.
      LOG_DEBUG("dropped below the threshold {}", record);
      LOG_INFO("Result is {} {}", "SUCCESS", record);
    }
  });

  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kRecordCount));
  EXPECT_EQ(lines[0], "  1 [INFO] Result is SUCCESS 1");
  EXPECT_EQ(lines[11], " 12 [INFO] Result is SUCCESS 12");
  EXPECT_EQ(lines[126], "127 [INFO] Result is SUCCESS 127");
  // Record 128 shows 0, since 128 % 128 is 0.
  EXPECT_EQ(lines[127], "  0 [INFO] Result is SUCCESS 128");
  EXPECT_EQ(lines[128], "  1 [INFO] Result is SUCCESS 129");
  EXPECT_EQ(lines[254], "127 [INFO] Result is SUCCESS 255");
  EXPECT_EQ(lines[255], "  0 [INFO] Result is SUCCESS 256");
  EXPECT_EQ(lines[256], "  1 [INFO] Result is SUCCESS 257");
  for (int record = 1; record <= kRecordCount; ++record) {
    EXPECT_EQ(lines[record - 1],
              fmt::format("{:3d} [INFO] Result is SUCCESS {}", record % 128, record));
  }
  // The 8-bit counter wraps to 0 after 255, so 260 records leave it at 260 - 256 = 4, provided
  // nothing was logged earlier in this process.
  EXPECT_EQ(velmora::Logger::Instance().counter(), kRecordCount - 256);
}

}  // namespace
