#include "behaviortree_cpp_v3/loggers/bt_zmq_publisher.h"

#include <cerrno>
#include <exception>
#include <iostream>
#include <string>
#include <zmq.hpp>

#include "groot_serialization.h"

namespace BT {
namespace {

// Set by the living publisher; a failed construction gives it back (see InstanceClaim).
std::atomic<bool> publisher_instance_exists{false};

// Claims the single-instance flag for the duration of a construction and keeps it only when the
// construction completes, so that a failed attempt never blocks later publishers.
class InstanceClaim {
 public:
  InstanceClaim() {
    bool expected = false;
    if (!publisher_instance_exists.compare_exchange_strong(expected, true)) {
      throw LogicError("Only one instance of PublisherZMQ shall be created");
    }
  }
  ~InstanceClaim() {
    if (!kept_) publisher_instance_exists = false;
  }
  InstanceClaim(const InstanceClaim&) = delete;
  InstanceClaim& operator=(const InstanceClaim&) = delete;
  void keep() { kept_ = true; }

 private:
  bool kept_ = false;
};

std::chrono::microseconds intervalBetweenMessages(unsigned max_msg_per_second) {
  if (max_msg_per_second == 0) {
    throw LogicError("PublisherZMQ: max_msg_per_second must be greater than 0");
  }
  return std::chrono::microseconds(1000000 / max_msg_per_second);
}

std::string tcpEndpoint(unsigned port) {
  return "tcp://*:" + std::to_string(port);
}

// Bounds how long the shutdown waits for the last status message to leave.
constexpr int kPublisherLingerMs = 500;
// The server also wakes this often to notice the shutdown flag.
constexpr int kServerPollMs = 100;

}  // namespace

struct PublisherZMQ::Pimpl {
  Pimpl(unsigned publisher_port, unsigned server_port) {
    // Set before binding, so that sockets closed by a failed bind never hold the context open.
    publisher.set(zmq::sockopt::linger, kPublisherLingerMs);
    server.set(zmq::sockopt::linger, 0);
    server.set(zmq::sockopt::rcvtimeo, kServerPollMs);
    publisher.bind(tcpEndpoint(publisher_port));
    server.bind(tcpEndpoint(server_port));
  }

  zmq::context_t context{1};
  zmq::socket_t publisher{context, zmq::socket_type::pub};
  zmq::socket_t server{context, zmq::socket_type::rep};
};

PublisherZMQ::PublisherZMQ(const BT::Tree& tree, unsigned max_msg_per_second,
                           unsigned publisher_port, unsigned server_port)
    : StatusChangeLogger(tree.rootNode()),
      tree_(tree),
      min_time_between_msgs_(intervalBetweenMessages(max_msg_per_second)) {
  InstanceClaim claim;
  if (publisher_port == server_port) {
    throw LogicError("The TCP ports of the publisher and the server must be different");
  }
  tree_buffer_ = groot::serializeTreeDescription(tree_);
  status_buffer_ = groot::serializeStatusSnapshot(tree_.rootNode());
  zmq_ = std::make_unique<Pimpl>(publisher_port, server_port);
  startWorkers();
  claim.keep();
}

PublisherZMQ::~PublisherZMQ() {
  stopSender();
  flush();
  stopServer();
  // Closing waits at most the PUB linger for the final message to leave.
  zmq_.reset();
  publisher_instance_exists = false;
}

void PublisherZMQ::startWorkers() {
  active_ = true;
  try {
    sender_thread_ = std::thread(&PublisherZMQ::publishThrottled, this);
    server_thread_ = std::thread(&PublisherZMQ::serveTreeRequests, this);
  } catch (...) {
    stopSender();
    stopServer();
    zmq_.reset();
    throw;
  }
}

void PublisherZMQ::stopSender() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    active_ = false;
  }
  send_condition_variable_.notify_all();
  if (sender_thread_.joinable()) sender_thread_.join();
}

void PublisherZMQ::stopServer() {
  active_ = false;
  // Interrupts the server's wait for a request at once instead of after its poll period.
  zmq_->context.shutdown();
  if (server_thread_.joinable()) server_thread_.join();
}

void PublisherZMQ::callback(Duration timestamp, const TreeNode& node, NodeStatus prev_status,
                            NodeStatus status) {
  std::lock_guard<std::mutex> lock(mutex_);
  const bool starts_batch = transition_buffer_.empty();
  transition_buffer_.push_back(
      groot::serializeTransition(node.UID(), timestamp, prev_status, status));
  if (starts_batch) send_condition_variable_.notify_one();
}

// The first transition of a batch opens a window of one interval; everything that arrives in
// that window leaves in the same message.
void PublisherZMQ::publishThrottled() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (active_) {
    send_condition_variable_.wait(lock, [this] { return !active_ || !transition_buffer_.empty(); });
    send_condition_variable_.wait_for(lock, min_time_between_msgs_, [this] { return !active_; });
    // Stopping leaves the buffered transitions to the destructor's final flush.
    if (active_ && !transition_buffer_.empty()) publishBuffered();
  }
}

void PublisherZMQ::flush() {
  std::lock_guard<std::mutex> lock(mutex_);
  publishBuffered();
}

void PublisherZMQ::publishBuffered() {
  const auto payload = groot::composeStatusMessage(status_buffer_, transition_buffer_);
  transition_buffer_.clear();
  // Taken before sending: statuses changed by a tick that reacts to this message belong to the
  // next message's transitions, not to its header.
  refreshStatusSnapshot();
  try {
    // PUB drops instead of blocking when a subscriber lags; dontwait makes sure of it.
    (void)zmq_->publisher.send(zmq::buffer(payload), zmq::send_flags::dontwait);
  } catch (const zmq::error_t& error) {
    if (error.num() == ETERM) {
      std::cout << "[PublisherZMQ] Publisher quitting." << std::endl;
    } else {
      std::cout << "[PublisherZMQ] just died. Exception " << error.what() << std::endl;
    }
  }
}

void PublisherZMQ::refreshStatusSnapshot() {
  try {
    status_buffer_ = groot::serializeStatusSnapshot(tree_.rootNode());
  } catch (const std::exception& error) {
    // A tree moved away under the publisher has no root any more: keep the last snapshot
    // rather than ending the process from the sender thread or the destructor.
    std::cout << "[PublisherZMQ] cannot read the tree's statuses: " << error.what() << std::endl;
  }
}

void PublisherZMQ::serveTreeRequests() {
  try {
    while (active_) {
      zmq::message_t request;
      if (!zmq_->server.recv(request, zmq::recv_flags::none)) continue;  // poll timeout
      (void)zmq_->server.send(zmq::buffer(tree_buffer_), zmq::send_flags::none);
    }
  } catch (const zmq::error_t& error) {
    if (error.num() != ETERM) {
      std::cout << "[PublisherZMQ] just died. Exception " << error.what() << std::endl;
    } else if (active_) {
      std::cout << "[PublisherZMQ] Server quitting." << std::endl;
    }
  }
}

}  // namespace BT
