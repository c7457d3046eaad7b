// Every server the example trees talk to, simulated in the navigator's process: planners,
// controllers, lift checks, the forced-path generator, the path cropper, the map-marking
// service and a node with parameters. Each is spun on its own thread.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "navigator_options.hpp"
#include "sim_world.hpp"

namespace velmora::demo {

struct SimSettings {
  double speed = 1.0;      // metres per second along a path
  double turn_rate = 3.0;  // radians per second in place
  // How long the nodes wait for a server to accept a goal; a silent server waits longer.
  std::chrono::milliseconds server_timeout{1000};
  FaultPlan faults;
};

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
