# Stands in for an installed rclcpp in the ros_provider_choice test: find_package(rclcpp)
# succeeds here and nothing else is provided.
set(rclcpp_VERSION 16.0.11)
