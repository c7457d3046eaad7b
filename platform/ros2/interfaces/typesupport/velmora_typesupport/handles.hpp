// Type-support handles of the in-process ROS 2 layer.
//
// ROS 2 gets these handles from each interface package's generated
// rosidl_typesupport_cpp library, which dispatches to the middleware's
// serialisation code. The in-process layer never serialises, so a handle here
// only names its type and answers lookups under its own identifier. The
// explicit specialisations that return them are generated from the interface
// files (velmora_typesupport_library in cmake/RosidlInterfaces.cmake).
#ifndef VELMORA_TYPESUPPORT__HANDLES_HPP_
#define VELMORA_TYPESUPPORT__HANDLES_HPP_

#include <cstring>

#include <rosidl_runtime_c/action_type_support_struct.h>
#include <rosidl_runtime_c/message_type_support_struct.h>
#include <rosidl_runtime_c/service_type_support_struct.h>
#include <rosidl_runtime_cpp/traits.hpp>
#include <rosidl_typesupport_cpp/action_type_support.hpp>
#include <rosidl_typesupport_cpp/message_type_support.hpp>
#include <rosidl_typesupport_cpp/service_type_support.hpp>

#include "velmora_typesupport/type_support.hpp"

namespace velmora_typesupport {

// The lookup a middleware does to find its own representation of a type:
// only this layer's identifier finds anything; a null identifier finds nothing.
template <class Handle>
const Handle* find_handle(const Handle* handle, const char* wanted_identifier) {
  if (handle == nullptr || wanted_identifier == nullptr) {
    return nullptr;
  }
  return std::strcmp(handle->typesupport_identifier, wanted_identifier) == 0 ? handle : nullptr;
}

// A message or service handle: Handle is rosidl_message_type_support_t or
// rosidl_service_type_support_t, whose data is the type's name.
template <class Handle, class Type>
const Handle* named_handle() {
  static const Handle handle{identifier, rosidl_generator_traits::name<Type>(),
                             &find_handle<Handle>};
  return &handle;
}

// Assembled from the handles of the action's parts, as ROS 2 does, so the
// goal, result and cancel services and the two topics each keep their own name.
template <class Action>
const rosidl_action_type_support_t* action_handle() {
  using Impl = typename Action::Impl;
  static const rosidl_action_type_support_t handle{
      rosidl_typesupport_cpp::get_service_type_support_handle<typename Impl::SendGoalService>(),
      rosidl_typesupport_cpp::get_service_type_support_handle<typename Impl::GetResultService>(),
      rosidl_typesupport_cpp::get_service_type_support_handle<typename Impl::CancelGoalService>(),
      rosidl_typesupport_cpp::get_message_type_support_handle<typename Impl::FeedbackMessage>(),
      rosidl_typesupport_cpp::get_message_type_support_handle<typename Impl::GoalStatusMessage>()};
  return &handle;
}

}  // namespace velmora_typesupport

#endif  // VELMORA_TYPESUPPORT__HANDLES_HPP_
