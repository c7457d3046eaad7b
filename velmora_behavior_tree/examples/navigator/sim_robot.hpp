// Every server the example trees talk to, simulated: planners, controllers, lift checks, the
// forced-path generator, the path cropper, the map-marking service and a node with parameters.
// Each is spun on its own thread, in the navigator's process or in velmora_sim_robot.
#pragma once

#include <memory>
#include <string>

#include "planar_pose.hpp"
#include "sim_options.hpp"
#include "sim_world.hpp"

namespace velmora::demo {

class SimRobot {
 public:
  // Needs an initialised ROS 2 context; the servers are up when the constructor returns,
  // except those the fault plan says are gone.
  explicit SimRobot(const SimSettings& settings);
  ~SimRobot();
  SimRobot(const SimRobot&) = delete;
  SimRobot& operator=(const SimRobot&) = delete;

  PlanarPose robot() const { return world_.robot(); }

 private:
  struct Servers;
  SimWorld world_;
  std::unique_ptr<Servers> servers_;
};

}  // namespace velmora::demo
