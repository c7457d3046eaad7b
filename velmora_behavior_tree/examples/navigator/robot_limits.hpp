// What the example programs and the simulated robot take: a building's map and a mobile robot's
// motors. Everything inside these bounds is honoured (and every count derived from it fits its
// integer); everything outside is refused before it is used.
#pragma once

#include <fmt/format.h>

#include <cmath>
#include <cstddef>
#include <string>

namespace velmora::demo {

// A closed range of numbers.
struct NumberRange {
  double low;
  double high;
  const char* spoken = nullptr;  // for bounds that read better as words than as digits

  bool holds(double value) const { return value >= low && value <= high; }  // false for NaN

  // "0.01 to 10": how --help and the refusals say the range.
  std::string text() const {
    return spoken != nullptr ? spoken : fmt::format("{:g} to {:g}", low, high);
  }
};

// x and y of every pose, metres from the map origin.
inline constexpr NumberRange kMapCoordinates{-10000.0, 10000.0};
// The yaw of a goal pose, radians: up to one turn either way.
inline constexpr NumberRange kGoalYaw{-2.0 * M_PI, 2.0 * M_PI, "-2pi to 2pi"};
// Driving speed, metres per second.
inline constexpr NumberRange kSpeeds{0.01, 10.0};
// --cancel-after, seconds: up to one day.
inline constexpr NumberRange kCancelDelays{0.0, 86400.0};

// The longest path a simulated planner plans or controller follows, in metres and in poses: a
// straight line across the map's diagonal (28.3 km, 113,139 poses) fits.
inline constexpr double kMaxPathLength = 30000.0;
inline constexpr size_t kMaxPathPoses = 200000;
// The longest single motion the simulated robot times, in seconds: the map's diagonal at the
// lowest speed (2.83e6 s) fits, and so does its count of 20 ms steps in an int.
inline constexpr double kMaxMotionSeconds = 3.0e6;

}  // namespace velmora::demo
