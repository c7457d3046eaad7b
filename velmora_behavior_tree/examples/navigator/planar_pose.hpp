// A planar pose as the user types it: metres and radians in the map frame.
#pragma once

namespace velmora::demo {

struct PlanarPose {
  double x = 0.0;
  double y = 0.0;
  double yaw = 0.0;
};

}  // namespace velmora::demo
