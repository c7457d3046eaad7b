#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "behaviortree_cpp_v3/loggers/abstract_logger.h"

namespace BT {

// Groot monitor of one tree over ZeroMQ.
// - The server port (REP) answers every request with the tree's description (a flatbuffer
//   `Serialization::BehaviorTree` built once at construction).
// - The publisher port (PUB) sends the status changes, at most `max_msg_per_second` messages a
//   second: each message carries the statuses of the previous message's time plus every transition
//   since then, so none is lost between two messages.
// - Only one publisher lives at a time in a process; a failed construction leaves none behind.
// - The destructor sends what is still buffered and returns promptly.
// The publisher refers to the tree: destroy the publisher before the tree.
class PublisherZMQ : public StatusChangeLogger {
 public:
  PublisherZMQ(const BT::Tree& tree, unsigned max_msg_per_second = 25,
               unsigned publisher_port = 1666, unsigned server_port = 1667);

  virtual ~PublisherZMQ();

  PublisherZMQ(const PublisherZMQ&) = delete;
  PublisherZMQ& operator=(const PublisherZMQ&) = delete;

  void callback(Duration timestamp, const TreeNode& node, NodeStatus prev_status,
                NodeStatus status) override;

  // Sends the buffered transitions now, without waiting for the throttling interval.
  void flush() override;

 private:
  struct Pimpl;

  void startWorkers();
  void stopSender();
  void stopServer();
  void publishThrottled();
  void serveTreeRequests();
  // Callers hold `mutex_`.
  void publishBuffered();
  void refreshStatusSnapshot();

  const BT::Tree& tree_;
  const std::chrono::microseconds min_time_between_msgs_;
  std::vector<uint8_t> tree_buffer_;

  std::mutex mutex_;  // guards the two buffers and the PUB socket
  std::condition_variable send_condition_variable_;
  std::vector<uint8_t> status_buffer_;
  std::vector<SerializedTransition> transition_buffer_;

  std::atomic<bool> active_{false};
  std::unique_ptr<Pimpl> zmq_;
  std::thread sender_thread_;
  std::thread server_thread_;
};

}  // namespace BT
