// Tests that hold only for the bundled layers, and how they are marked. This is the one place
// the rule is written down; the CMake files and the suites point here.
//
// Whole test programs that test only a bundled layer stay whole programs, declared only where
// that layer is built:
// - the bundled layers' own areas (btcpp, btcpp_zmq, ros2) are listed in
//   VELMORA_BUNDLED_LAYER_SUITES in tests/CMakeLists.txt; with an installed ROS 2 they are not
//   added at all. With the bundled ROS 2 but an installed BehaviorTree.CPP
//   (VELMORA_USE_SYSTEM_BTCPP=ON) the two BehaviorTree.CPP areas are built against the
//   installed library: there they check that the bundled layer behaves like it.
// - a program in another area that needs the bundled ROS 2 layer (the bundled interface
//   generation, the provider choice, the relocatable install) is declared in that area's
//   CMakeLists.txt behind VELMORA_BUNDLED_ROS.
//
// A single case that checks a mend only the bundled BehaviorTree.CPP makes (where the real
// library wraps a value, crashes, or ends the process), inside a suite that also runs against
// an installed BehaviorTree.CPP, has one marker:
//
//   #ifdef VELMORA_BUNDLED_BTCPP
//   // ... (what the real library does instead)
//   TEST(...) { ... }
//   #endif
//
// - Against the installed library the case is not built at all. There is no runtime skip: a
//   case may use what only the bundled layer declares, which a skip would not keep from
//   compiling, and one form serves every case.
// - Neighbouring cases share one block; the comment above each case, or above the block, says
//   what the real library does instead.
// - The file includes this header. Its folder and the definition come from the same target
//   (velmora_test_support_headers, which defines VELMORA_BUNDLED_BTCPP unless
//   VELMORA_USE_SYSTEM_BTCPP is on), so a program that forgot the target fails to build
//   instead of quietly losing its marked cases.
#pragma once
