// The rosidl_typesupport_cpp hooks that the client layer calls when it
// creates action clients, service clients and parameter clients.
#include <gtest/gtest.h>

#include <string>

#include "action_msgs/msg/goal_status_array.hpp"
#include "rcl_interfaces/srv/set_parameters.hpp"
#include "velmora_nav_protocol/action/controller.hpp"
#include "velmora_nav_protocol/action/crop_path_point.hpp"
#include "velmora_nav_protocol/action/force_global_path.hpp"
#include "velmora_nav_protocol/action/fuzzy_lift_free.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/action/lift_free.hpp"
#include "velmora_nav_protocol/action/local_planning.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace {

using rosidl_typesupport_cpp::get_action_type_support_handle;
using rosidl_typesupport_cpp::get_message_type_support_handle;
using rosidl_typesupport_cpp::get_service_type_support_handle;

std::string data_of(const rosidl_service_type_support_t* handle) {
  return handle == nullptr ? "<null>" : static_cast<const char*>(handle->data);
}

std::string data_of(const rosidl_message_type_support_t* handle) {
  return handle == nullptr ? "<null>" : static_cast<const char*>(handle->data);
}

TEST(TypeSupport, GlobalPlanningHandleNamesEveryPartOfTheAction) {
  const rosidl_action_type_support_t* action =
      get_action_type_support_handle<velmora_nav_protocol::action::GlobalPlanning>();
  ASSERT_NE(action, nullptr);

  EXPECT_EQ(data_of(action->goal_service_type_support),
            "velmora_nav_protocol/action/GlobalPlanning_SendGoal");
  EXPECT_EQ(data_of(action->result_service_type_support),
            "velmora_nav_protocol/action/GlobalPlanning_GetResult");
  EXPECT_EQ(data_of(action->cancel_service_type_support), "action_msgs/srv/CancelGoal");
  EXPECT_EQ(data_of(action->feedback_message_type_support),
            "velmora_nav_protocol/action/GlobalPlanning_FeedbackMessage");
  EXPECT_EQ(data_of(action->status_message_type_support), "action_msgs/msg/GoalStatusArray");
}

TEST(TypeSupport, LookupFindsOnlyTheInProcessIdentifier) {
  const rosidl_service_type_support_t* goal_service =
      get_action_type_support_handle<velmora_nav_protocol::action::GlobalPlanning>()
          ->goal_service_type_support;
  ASSERT_NE(goal_service, nullptr);
  EXPECT_STREQ(goal_service->typesupport_identifier, velmora_typesupport::identifier);
  ASSERT_NE(goal_service->func, nullptr);

  EXPECT_EQ(goal_service->func(goal_service, velmora_typesupport::identifier), goal_service);
  EXPECT_EQ(goal_service->func(goal_service, "rosidl_typesupport_fastrtps_cpp"), nullptr);
  EXPECT_EQ(goal_service->func(goal_service, nullptr), nullptr);

  const rosidl_message_type_support_t* status =
      get_message_type_support_handle<action_msgs::msg::GoalStatusArray>();
  EXPECT_EQ(status->func(status, velmora_typesupport::identifier), status);
  EXPECT_EQ(status->func(status, "rosidl_typesupport_introspection_cpp"), nullptr);
}

// Every action has its own handle, stable across calls, whose parts name that
// action; the cancel service and status topic are shared by all actions.
template <class Action>
class ActionTypeSupport : public ::testing::Test {};

using Actions = ::testing::Types<
    velmora_nav_protocol::action::GlobalPlanning, velmora_nav_protocol::action::LocalPlanning,
    velmora_nav_protocol::action::Controller, velmora_nav_protocol::action::FuzzyLiftFree,
    velmora_nav_protocol::action::LiftFree, velmora_nav_protocol::action::ForceGlobalPath,
    velmora_nav_protocol::action::CropPathPoint>;
TYPED_TEST_SUITE(ActionTypeSupport, Actions);

TYPED_TEST(ActionTypeSupport, HandleIsStableAndNamesItsOwnAction) {
  using Impl = typename TypeParam::Impl;
  const rosidl_action_type_support_t* action = get_action_type_support_handle<TypeParam>();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(get_action_type_support_handle<TypeParam>(), action);

  // "pkg/action/Name_Goal" -> "pkg/action/Name": actions themselves have no name trait.
  std::string name = rosidl_generator_traits::name<typename TypeParam::Goal>();
  name.resize(name.size() - std::string("_Goal").size());
  EXPECT_EQ(data_of(action->goal_service_type_support), name + "_SendGoal");
  EXPECT_EQ(data_of(action->result_service_type_support), name + "_GetResult");
  EXPECT_EQ(data_of(action->feedback_message_type_support), name + "_FeedbackMessage");
  EXPECT_EQ(action->goal_service_type_support,
            get_service_type_support_handle<typename Impl::SendGoalService>());
  EXPECT_EQ(action->feedback_message_type_support,
            get_message_type_support_handle<typename Impl::FeedbackMessage>());
  EXPECT_EQ(action->cancel_service_type_support,
            get_service_type_support_handle<action_msgs::srv::CancelGoal>());
  EXPECT_EQ(action->status_message_type_support,
            get_message_type_support_handle<action_msgs::msg::GoalStatusArray>());
}

TEST(TypeSupport, ServicesOfEveryPackageHaveHandles) {
  EXPECT_EQ(data_of(get_service_type_support_handle<velmora_nav_protocol::srv::MapMark>()),
            "velmora_nav_protocol/srv/MapMark");
  EXPECT_EQ(data_of(get_service_type_support_handle<rcl_interfaces::srv::SetParameters>()),
            "rcl_interfaces/srv/SetParameters");
  EXPECT_EQ(data_of(get_message_type_support_handle<velmora_nav_protocol::msg::PlanSet>()),
            "velmora_nav_protocol/msg/PlanSet");
}

}  // namespace
