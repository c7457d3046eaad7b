// A scripted MapMark service, spun on its own thread.
//   velmora::test::SimMapMarkService service("map_mark");
//   service.respond(false);     // answer success = false from now on (default: true)
//   service.go_silent();        // keep every later request unanswered
//   ASSERT_TRUE(service.wait_for_requests(1));
//   EXPECT_EQ(service.requests()[0].mark_name, "dock");
// Destroying it makes the service vanish from the graph.
#ifndef VELMORA_TEST_SUPPORT__SIM_MAP_MARK_SERVICE_HPP_
#define VELMORA_TEST_SUPPORT__SIM_MAP_MARK_SERVICE_HPP_

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "rclcpp/rclcpp.hpp"
#include "ros_spinner.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace velmora::test {

class SimMapMarkService {
 public:
  using MapMark = velmora_nav_protocol::srv::MapMark;

  explicit SimMapMarkService(const std::string& service_name,
                             const std::string& node_name = "sim_map_mark");
  ~SimMapMarkService();
  SimMapMarkService(const SimMapMarkService&) = delete;
  SimMapMarkService& operator=(const SimMapMarkService&) = delete;

  void respond(bool success);
  void go_silent();

  std::vector<MapMark::Request> requests() const;
  bool wait_for_requests(size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  void on_request(const std::shared_ptr<rmw_request_id_t>& header,
                  const std::shared_ptr<MapMark::Request>& request);

  RosSpinner spinner_;
  rclcpp::Service<MapMark>::SharedPtr service_;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  bool success_ = true;
  bool silent_ = false;
  std::vector<MapMark::Request> requests_;
};

}  // namespace velmora::test

#endif  // VELMORA_TEST_SUPPORT__SIM_MAP_MARK_SERVICE_HPP_
