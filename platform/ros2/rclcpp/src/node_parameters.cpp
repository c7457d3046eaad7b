/*
 * Keeps a node's parameters and their descriptors under one recursive mutex, and runs the user's
 * on-set callbacks before any change is stored. set_atomically validates names, then checks every
 * parameter against its descriptor, then runs the callbacks, and writes only if all of that
 * succeeded, so one refusal leaves every value unchanged. While callbacks run, in_callback_ is
 * set, and declare, set_atomically, add_callback and remove_callback throw. The recursive mutex
 * lets a callback on the same thread reach those checks instead of deadlocking. Callbacks are held
 * weakly, so dropping the returned handle disables its callback.
 */
#include "node_parameters.hpp"

#include <algorithm>
#include <cmath>

#include "rclcpp/exceptions.hpp"

namespace rclcpp {
namespace detail {
namespace {

using rcl_interfaces::msg::ParameterDescriptor;
using rcl_interfaces::msg::SetParametersResult;

SetParametersResult refused(const std::string& reason) {
  SetParametersResult result;
  result.successful = false;
  result.reason = reason;
  return result;
}

bool complies_with_integer_range(const ParameterDescriptor& descriptor, int64_t value) {
  const auto& range = descriptor.integer_range[0];
  // Endpoints always pass, even when off the step grid. For example, with a range from 0 to 10 and
  // step 3, 9 and 10 pass while 5 fails, and a step of 0 accepts any value inside the range.
  if (value == range.from_value || value == range.to_value) {
    return true;
  }
  if (value < range.from_value || value > range.to_value) {
    return false;
  }
  // value is at least from_value here, so the difference is non-negative before the cast.
  return range.step == 0 || static_cast<uint64_t>(value - range.from_value) % range.step == 0;
}

bool complies_with_floating_range(const ParameterDescriptor& descriptor, double value) {
  const auto& range = descriptor.floating_point_range[0];
  const double tolerance = 1e-6;
  if (std::fabs(value - range.from_value) <= tolerance ||
      std::fabs(value - range.to_value) <= tolerance) {
    return true;
  }
  if (value < range.from_value || value > range.to_value) {
    return false;
  }
  if (range.step == 0.0) {
    return true;
  }
  // The step check measures distance in value units. For example, with a range from 0 to 1 and
  // step 0.25, 0.5 is 2 steps and passes. 0.3 is 1.2 steps, which is 0.05 away from the grid, more
  // than the 1e-6 tolerance, so it fails.
  const double steps = (value - range.from_value) / range.step;
  return std::fabs(steps - std::round(steps)) * range.step <= tolerance;
}

// Why this value may not replace the declared one, or empty if it may.
std::string check_against_descriptor(const Parameter& parameter,
                                     const ParameterDescriptor& descriptor) {
  const std::string& name = parameter.get_name();
  // read_only is checked first, so a read-only parameter reports that reason even when its type or
  // range is also wrong.
  if (descriptor.read_only) {
    return "parameter '" + name + "' cannot be set because it is read-only";
  }
  const auto declared_type = static_cast<ParameterType>(descriptor.type);
  if (!descriptor.dynamic_typing && parameter.get_type() != declared_type) {
    // Setting a statically typed parameter to unset would undeclare it, so it gets its own
    // message.
    if (parameter.get_type() == PARAMETER_NOT_SET) {
      return "cannot undeclare a statically typed parameter";
    }
    return "Wrong parameter type, parameter {" + name + "} is of type {" +
           to_string(declared_type) + "}, setting it to {" + to_string(parameter.get_type()) +
           "} is not allowed.";
  }
  if (parameter.get_type() == PARAMETER_INTEGER && !descriptor.integer_range.empty() &&
      !complies_with_integer_range(descriptor, parameter.as_int())) {
    return "Parameter {" + name + "} doesn't comply with integer range.";
  }
  if (parameter.get_type() == PARAMETER_DOUBLE && !descriptor.floating_point_range.empty() &&
      !complies_with_floating_range(descriptor, parameter.as_double())) {
    return "Parameter {" + name + "} doesn't comply with floating point range.";
  }
  return "";
}

// Marks the table as inside a set callback for the callback's duration.
class InCallback {
 public:
  // The destructor clears the flag even if a callback throws, so the table does not stay locked
  // out.
  explicit InCallback(bool& flag) : flag_(flag) { flag_ = true; }
  ~InCallback() { flag_ = false; }
  InCallback(const InCallback&) = delete;
  InCallback& operator=(const InCallback&) = delete;

 private:
  bool& flag_;
};

}  // namespace

const ParameterValue& NodeParameters::declare(const std::string& name,
                                              const ParameterValue& default_value,
                                              ParameterDescriptor descriptor) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (in_callback_) {
    throw exceptions::ParameterModifiedInCallbackException(
        "cannot declare a parameter from within set callback");
  }
  if (name.empty()) {
    throw exceptions::InvalidParametersException("parameter name must not be empty");
  }
  if (parameters_.count(name) != 0) {
    throw exceptions::ParameterAlreadyDeclaredException("parameter '" + name +
                                                        "' has already been declared");
  }
  descriptor.name = name;
  if (default_value.get_type() != PARAMETER_NOT_SET) {
    // The callbacks see the default value before it is stored. A refusal throws and leaves nothing
    // declared. An unset default skips the callbacks entirely.
    const auto result = run_callbacks({Parameter(name, default_value)});
    if (!result.successful) {
      throw exceptions::InvalidParameterValueException("parameter '" + name +
                                                       "' could not be set: " + result.reason);
    }
  }
  auto& info = parameters_[name];
  info.value = default_value;
  info.descriptor = descriptor;
  return info.value;
}

void NodeParameters::undeclare(const std::string& name) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto found = parameters_.find(name);
  if (found == parameters_.end()) {
    throw exceptions::ParameterNotDeclaredException(name);
  }
  if (found->second.descriptor.read_only) {
    throw exceptions::ParameterImmutableException("cannot undeclare parameter '" + name +
                                                  "' because it is read-only");
  }
  // Only dynamically typed, writable parameters can be undeclared.
  if (!found->second.descriptor.dynamic_typing) {
    throw exceptions::InvalidParameterTypeException(
        name, "cannot undeclare a statically typed parameter");
  }
  parameters_.erase(found);
}

bool NodeParameters::has(const std::string& name) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return parameters_.count(name) != 0;
}

// Takes no lock: set_atomically calls it while already holding mutex_.
SetParametersResult NodeParameters::check(const std::vector<Parameter>& parameters) const {
  for (const auto& parameter : parameters) {
    auto found = parameters_.find(parameter.get_name());
    if (found == parameters_.end()) {
      continue;  // allowed undeclared parameter: declared with dynamic typing when applied
    }
    const std::string reason = check_against_descriptor(parameter, found->second.descriptor);
    if (!reason.empty()) {
      return refused(reason);
    }
  }
  SetParametersResult accepted;
  accepted.successful = true;
  return accepted;
}

SetParametersResult NodeParameters::run_callbacks(const std::vector<Parameter>& parameters) {
  SetParametersResult result;
  result.successful = true;
  std::vector<std::shared_ptr<CallbackHandle>> live;
  // The live handles are copied first, so a handle released during a callback does not alter the
  // loop.
  for (const auto& weak : callbacks_) {
    if (auto handle = weak.lock()) {
      live.push_back(std::move(handle));
    }
  }
  InCallback in_callback(in_callback_);
  for (const auto& handle : live) {
    // Callbacks run newest first, and the first refusal stops the rest. With no callbacks, or if
    // all accept, the last result returned is successful.
    result = handle->callback(parameters);
    if (!result.successful) {
      return result;
    }
  }
  return result;
}

SetParametersResult NodeParameters::set_atomically(const std::vector<Parameter>& parameters) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (in_callback_) {
    throw exceptions::ParameterModifiedInCallbackException(
        "cannot set or declare a parameter, or change the callback from within set callback");
  }
  // Empty or, when not allowed, undeclared names throw rather than returning a refusal, and they
  // do so before any callback runs.
  for (const auto& parameter : parameters) {
    if (parameter.get_name().empty()) {
      throw exceptions::InvalidParametersException("parameter name must not be empty");
    }
    if (!allow_undeclared_ && parameters_.count(parameter.get_name()) == 0) {
      throw exceptions::ParameterNotDeclaredException(
          "parameter '" + parameter.get_name() + "' cannot be set because it was not declared");
    }
  }
  SetParametersResult result = check(parameters);
  if (!result.successful) {
    return result;
  }
  result = run_callbacks(parameters);
  if (!result.successful) {
    return result;
  }
  for (const auto& parameter : parameters) {
    // An unset value removes the parameter. check already refused this for statically typed ones,
    // so only dynamic or undeclared names get here.
    if (parameter.get_type() == PARAMETER_NOT_SET) {
      parameters_.erase(parameter.get_name());
      continue;
    }
    auto& info = parameters_[parameter.get_name()];
    // operator[] just created this entry with an empty descriptor, so an undeclared name becomes
    // dynamically typed at this point.
    if (info.descriptor.name.empty()) {  // implicitly declared now
      info.descriptor.name = parameter.get_name();
      info.descriptor.dynamic_typing = true;
    }
    // The descriptor's type follows the value, which changes it for dynamically typed parameters.
    info.descriptor.type = parameter.get_type();
    info.value = parameter.get_parameter_value();
  }
  return result;
}

bool NodeParameters::get(const std::string& name, Parameter& parameter) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto found = parameters_.find(name);
  if (found == parameters_.end()) {
    return false;
  }
  parameter = Parameter(name, found->second.value);
  return true;
}

bool NodeParameters::describe(const std::string& name, ParameterDescriptor& out) const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto found = parameters_.find(name);
  if (found == parameters_.end()) {
    return false;
  }
  out = found->second.descriptor;
  return true;
}

rcl_interfaces::msg::ListParametersResult NodeParameters::list(
    const std::vector<std::string>& prefixes, uint64_t depth) const {
  rcl_interfaces::msg::ListParametersResult result;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  for (const auto& entry : parameters_) {
    const std::string& name = entry.first;
    const auto separators = static_cast<uint64_t>(std::count(name.begin(), name.end(), '.'));
    // Depth counts dots, and 0 means unlimited. For example, "a.b.c" has 2 dots, so depth 2
    // excludes it and depth 3 includes it. When prefixes are given, depth is ignored.
    const bool shallow_enough = depth == 0 || separators < depth;
    const bool matches =
        prefixes.empty() ||
        std::any_of(prefixes.begin(), prefixes.end(), [&](const std::string& prefix) {
          // A prefix matches the exact name or names continuing with a dot, so prefix "a" matches
          // "a.x" but not "ab".
          return name == prefix || name.compare(0, prefix.size() + 1, prefix + ".") == 0;
        });
    if (matches && (shallow_enough || !prefixes.empty())) {
      result.names.push_back(name);
      const auto last_dot = name.rfind('.');
      if (last_dot != std::string::npos) {
        // The part before the last dot is reported once. For example, "a.b.c" adds "a.b".
        const std::string prefix = name.substr(0, last_dot);
        if (std::find(result.prefixes.begin(), result.prefixes.end(), prefix) ==
            result.prefixes.end()) {
          result.prefixes.push_back(prefix);
        }
      }
    }
  }
  return result;
}

NodeParameters::CallbackHandle::SharedPtr NodeParameters::add_callback(
    CallbackHandle::OnSetParametersCallbackType callback) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (in_callback_) {
    throw exceptions::ParameterModifiedInCallbackException(
        "cannot set or declare a parameter, or change the callback from within set callback");
  }
  auto handle = std::make_shared<CallbackHandle>();
  handle->callback = std::move(callback);
  // The newest callback runs first, as in rclcpp.
  callbacks_.push_front(handle);
  return handle;
}

void NodeParameters::remove_callback(const CallbackHandle* handle) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (in_callback_) {
    throw exceptions::ParameterModifiedInCallbackException(
        "cannot set or declare a parameter, or change the callback from within set callback");
  }
  callbacks_.remove_if([handle](const std::weak_ptr<CallbackHandle>& weak) {
    auto locked = weak.lock();
    // Expired handles are pruned at the same time. Removing a handle that is not registered does
    // nothing.
    return !locked || locked.get() == handle;
  });
}

}  // namespace detail
}  // namespace rclcpp
