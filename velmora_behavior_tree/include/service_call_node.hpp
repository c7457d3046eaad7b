// Behaviour-tree action node that calls one ROS 2 service across ticks, without waiting.
//
// - Tick with no call in flight, server ready: initSharedRequest() fills request_msg_, the
//   request is sent, RUNNING (even when the server answers at once).
// - Tick with no call in flight, server not ready: ERROR line, nothing sent; SUCCESS when
//   `success_if_service_not_exist` is true, else FAILURE. The next tick tries again.
// - Tick with a call in flight: RUNNING until the response is there; then
//   isResponceSuccess() decides SUCCESS or FAILURE. A server that never answers keeps the
//   node RUNNING until it is halted.
// - Any std::exception during a tick (hooks included): ERROR line, the call is dropped, FAILURE.
// - halt(): the pending request is forgotten, so a late answer changes nothing; the next tick
//   sends a fresh request.
//
// The client's callbacks run on a private executor that only tick() spins, so the whole node
// lives on the thread that ticks the tree. A tick runs all work that is ready (spin_all, bounded
// by kReadyWorkBound), never waiting for more: rclcpp's spin_some takes one response per
// client per call, so a late answer to a forgotten request would hold back the current one.
#pragma once

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <string>

#include "behaviortree_cpp_v3/action_node.h"
#include "logger.hpp"
#include "rclcpp/rclcpp.hpp"

namespace behavior_tree {

template <class ServiceT>
class ServiceCallNode : public BT::ActionNodeBase {
 public:
  using Request = typename ServiceT::Request;
  using Response = typename ServiceT::Response;
  using Client = rclcpp::Client<ServiceT>;

  ServiceCallNode(const std::string& service_node_name, const BT::NodeConfiguration& conf)
      : BT::ActionNodeBase(service_node_name, conf) {
    getInput("service_name", service_name_);
    const auto node = config().blackboard->template get<rclcpp::Node::SharedPtr>("node");
    client_group_ = node->create_callback_group(rclcpp::CallbackGroupType::Reentrant, true);
    // Owned by the private executor from here on, so an executor spinning the host node
    // never runs this client's callbacks.
    client_executor_.add_callback_group(client_group_, node->get_node_base_interface());
    client_ = node->template create_client<ServiceT>(
        service_name_, rmw_qos_profile_services_default, client_group_);
    if (!client_->wait_for_service(std::chrono::seconds(1))) {
      LOG_WARN("Parameter service not available for node '{}' after waiting", service_name_);
    }
    getInput("success_if_service_not_exist", success_if_service_not_exist_);
  }

  ServiceCallNode() = delete;
  ServiceCallNode(const ServiceCallNode&) = delete;
  ServiceCallNode& operator=(const ServiceCallNode&) = delete;
  ~ServiceCallNode() override = default;

  // The derived node's own ports plus the two every service-call node shares.
  static BT::PortsList providedCommonPorts(BT::PortsList addition) {
    BT::PortsList basic = {BT::InputPort<std::string>("service_name"),
                           BT::InputPort<bool>("success_if_service_not_exist", false, "")};
    basic.insert(addition.begin(), addition.end());
    return basic;
  }

  void halt() override {
    if (callInFlight()) {
      try {
        client_->remove_pending_request(pending_call_->request_id);
      } catch (const std::exception&) {
        LOG_ERROR(
            "ServiceCallNode halt cannot access last responce_future, maybe service {} is dead",
            service_name_);
      }
    }
    pending_call_.reset();
  }

 protected:
  BT::NodeStatus tick() override {
    try {
      client_executor_.spin_all(kReadyWorkBound);
      if (callInFlight()) {
        switch (pending_call_->wait_for(std::chrono::seconds(0))) {
          case std::future_status::ready:
            return isResponceSuccess(pending_call_->get()) ? BT::NodeStatus::SUCCESS
                                                           : BT::NodeStatus::FAILURE;
          case std::future_status::deferred:
            LOG_ERROR("AsyncCallService server:{} wait_for deferred", service_name_);
            return BT::NodeStatus::FAILURE;
          case std::future_status::timeout:
          default:
            LOG_DEBUG("ServiceCallNode tick service '{}'", service_name_);
            return BT::NodeStatus::RUNNING;
        }
      }
      if (!client_->service_is_ready()) {
        LOG_ERROR("Failed to set parameter on service '{}' is not ready", service_name_);
        return success_if_service_not_exist_ ? BT::NodeStatus::SUCCESS : BT::NodeStatus::FAILURE;
      }
      initSharedRequest();
      pending_call_ = std::make_unique<typename Client::FutureAndRequestId>(
          client_->async_send_request(request_msg_));
      return BT::NodeStatus::RUNNING;
    } catch (const std::exception&) {
      LOG_ERROR("ServiceCallNode tick cannot access last responce_future, maybe service {} is dead",
                service_name_);
      pending_call_.reset();
      return BT::NodeStatus::FAILURE;
    }
  }

  // Must leave the request to send in request_msg_; called right before every send.
  virtual void initSharedRequest() { request_msg_ = std::make_shared<Request>(); }

  // Maps the received response to SUCCESS (true) or FAILURE (false).
  virtual bool isResponceSuccess(const std::shared_ptr<Response>& /*response*/) { return true; }

  std::shared_ptr<Request> request_msg_;
  std::string service_name_;
  rclcpp::CallbackGroup::SharedPtr client_group_;
  rclcpp::executors::SingleThreadedExecutor client_executor_;
  std::shared_ptr<Client> client_;
  std::unique_ptr<typename Client::FutureAndRequestId> pending_call_;
  bool success_if_service_not_exist_ = false;

 private:
  // Longest a tick spends running ready work.
  static constexpr std::chrono::milliseconds kReadyWorkBound{10};

  // Taking the response consumes the future, which ends the call.
  bool callInFlight() const { return pending_call_ && pending_call_->valid(); }
};

}  // namespace behavior_tree
