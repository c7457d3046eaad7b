// Host program: brings the ROS 2 client library up from the command line and ends.
// ROS 2 takes its own arguments from the command line; the program reads none itself.
// A command line the client library rejects ends the program abnormally (its exception
// is deliberately not caught). The context is shut down by the library at exit.
#include "rclcpp/rclcpp.hpp"
#include "rcutils/allocator.h"

int main(int argc, char** argv) {
  const rcutils_allocator_t allocator = rcutils_get_default_allocator();
  const rclcpp::InitOptions options(allocator);
  rclcpp::init(argc, argv, options, rclcpp::SignalHandlerOptions::All);
  return 0;
}
