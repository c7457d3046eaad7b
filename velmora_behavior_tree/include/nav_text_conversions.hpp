// Text forms of the run mode, the run-mode list and the polygon list, for literals in the tree
// and for text entries. Any exception thrown here makes getInput() report a failed read.
//
// Every plugin with a port of one of these types must include this header: plugins share one
// global symbol scope, so a plugin that instantiated the generic conversion instead would
// replace these for every plugin loaded after it.
#pragma once

#include <cstddef>
#include <vector>

#include "behaviortree_cpp_v3/basic_types.h"
#include "behaviortree_cpp_v3/exceptions.h"
#include "geometry_msgs/msg/point32.hpp"
#include "geometry_msgs/msg/polygon.hpp"
#include "run_mode.hpp"

namespace BT {

template <>
inline RunMode convertFromString<RunMode>(StringView text) {
  return static_cast<RunMode>(convertFromString<int>(text));
}

// "0;201;202": run modes separated by ';'. A piece without a number fails the whole list.
template <>
inline std::vector<RunMode> convertFromString<std::vector<RunMode>>(StringView text) {
  std::vector<RunMode> modes;
  for (const StringView& piece : splitString(text, ';')) {
    modes.push_back(convertFromString<RunMode>(piece));
  }
  return modes;
}

// "x1,y1,x2,y2;x3,y3": polygons separated by ';', each a flat list of x,y pairs (z is 0).
template <>
inline std::vector<geometry_msgs::msg::Polygon>
convertFromString<std::vector<geometry_msgs::msg::Polygon>>(StringView text) {
  std::vector<geometry_msgs::msg::Polygon> polygons;
  for (const StringView& piece : splitString(text, ';')) {
    polygons.emplace_back();
    const std::vector<StringView> numbers = splitString(piece, ',');
    if (numbers.size() % 2 != 0) {
      throw RuntimeError("invalid input)");
    }
    for (std::size_t index = 0; index < numbers.size(); index += 2) {
      geometry_msgs::msg::Point32 point;
      point.x = static_cast<float>(convertFromString<double>(numbers[index]));
      point.y = static_cast<float>(convertFromString<double>(numbers[index + 1]));
      point.z = 0.0F;
      polygons.back().points.push_back(point);
    }
  }
  return polygons;
}

}  // namespace BT
