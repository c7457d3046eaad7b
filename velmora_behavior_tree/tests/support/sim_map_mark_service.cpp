/*
 * Stands in for a ROS 2 map-mark service in tests. It records every request, then either answers
 * with the success flag set by respond() or, after go_silent(), never answers. The service's node
 * spins on its own RosSpinner thread. The mutex guards the recorded requests and both settings,
 * and the condition variable wakes wait_for_requests().
 */
#include "sim_map_mark_service.hpp"

namespace velmora::test {

SimMapMarkService::SimMapMarkService(const std::string& service_name, const std::string& node_name)
    : spinner_(node_name) {
  // The deferred form (no response argument) lets a silent service simply never answer.
  service_ = spinner_.node()->create_service<MapMark>(
      service_name,
      [this](std::shared_ptr<rmw_request_id_t> header, std::shared_ptr<MapMark::Request> request) {
        on_request(header, request);
      });
}

SimMapMarkService::~SimMapMarkService() {
  // Joins the spin thread first, so no request callback can still be using service_ when it is
  // reset.
  spinner_.stop();
  service_.reset();
}

void SimMapMarkService::respond(bool success) {
  std::lock_guard<std::mutex> lock(mutex_);
  success_ = success;
  // Ends a go_silent(), so requests that arrive from now on are answered again.
  silent_ = false;
}

void SimMapMarkService::go_silent() {
  std::lock_guard<std::mutex> lock(mutex_);
  silent_ = true;
}

std::vector<SimMapMarkService::MapMark::Request> SimMapMarkService::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

bool SimMapMarkService::wait_for_requests(size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock<std::mutex> lock(mutex_);
  return changed_.wait_for(lock, timeout, [&]() { return requests_.size() >= count; });
}

void SimMapMarkService::on_request(const std::shared_ptr<rmw_request_id_t>& header,
                                   const std::shared_ptr<MapMark::Request>& request) {
  MapMark::Response response;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(*request);
    changed_.notify_all();
    // The request stays recorded but its header is dropped, so it is never answered, even after a
    // later respond().
    if (silent_) {
      return;
    }
    // The flag is copied under the lock, so the reply uses the setting in force when the request
    // arrived.
    response.success = success_;
  }
  service_->send_response(*header, response);
}

}  // namespace velmora::test
