/*
 * Registers the double instantiation of SetDynamicParam as the tree node "SetParameterDouble".
 */
#include "action/set_dynamic_param.hpp"
#include "behaviortree_cpp_v3/bt_factory.h"

BT_REGISTER_NODES(factory) {
  factory.registerNodeType<behavior_tree::SetDynamicParam<double>>("SetParameterDouble");
}
