#ifndef RCLCPP__LOGGER_HPP_
#define RCLCPP__LOGGER_HPP_

#include <string>

namespace rclcpp {

// Names a logger; nodes hand out one named after themselves. The system logs through its own
// logger, so this carries only the name.
class Logger {
 public:
  explicit Logger(std::string name) : name_(std::move(name)) {}

  const char* get_name() const { return name_.c_str(); }
  Logger get_child(const std::string& suffix) const { return Logger(name_ + "." + suffix); }

 private:
  std::string name_;
};

inline Logger get_logger(const std::string& name) {
  return Logger(name);
}

}  // namespace rclcpp

#endif  // RCLCPP__LOGGER_HPP_
