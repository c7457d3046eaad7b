// The cleaning, lift-riding and waypoint trees against the simulated robot, each on its main
// road and, where a branch exists for it, with a failing server or another run mode.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigator_process.hpp"

namespace velmora::testing {
namespace {

// This fixture is empty. Every case is a TreeCase run through expectRun, which puts --tree, the
// tree path, --speed 2 and --in-process-servers before the case's own arguments.
class ExampleTree : public ::testing::TestWithParam<TreeCase> {};

// treeCaseName supplies the name suffix, giving names like
// Clean/ExampleTree.RunsToItsExpectedEnd/turns_cleans_and_marks.
TEST_P(ExampleTree, RunsToItsExpectedEnd) {
  expectRun(GetParam());
}

// The clean.xml main road sets three controller parameters, plans, turns 0.46 rad, drives to (2,
// 1) and marks the cleaned zone. When map_mark rejects, the rejection comes only after the robot
// has reached the goal, yet the task still fails with exit code 1.
INSTANTIATE_TEST_SUITE_P(
    Clean, ExampleTree,
    ::testing::Values(
        TreeCase{"turns_cleans_and_marks",
                 "clean.xml",
                 {},
                 0,
                 {"[sim controller_params] max_vel_x := 0.3",
                  "Set max_vel_x = 0.3 on node 'controller_params' successfully",
                  "[sim controller_params] edge_following := true",
                  "[sim controller_params] brush_level := 2", "[sim global_planning] plans",
                  "[sim local_planning] hands out 10 poses to (2.00, 1.00), asks to turn to 0.46 "
                  "rad first",
                  "[sim spin_controller] turns from 0.00 rad to 0.46 rad",
                  "[sim control_to_goal] reached (2.00, 1.00)",
                  "[sim map_mark] marks 'cleaned_area' with 1 zone (enabled)", "Result is SUCCESS"},
                 {}},
        TreeCase{"refused_mark_fails_the_task",
                 "clean.xml",
                 {"--fail", "map_mark:reject"},
                 1,
                 {"[sim control_to_goal] reached (2.00, 1.00)",
                  "[sim map_mark] refuses to mark 'cleaned_area'", "Result is FAILURE"},
                 {}}),
    treeCaseName);

// lift.xml with a goal at (3, 0) first crops the approach to (2.50, 0.00), checks the lift frame,
// then forces a path into it. The main road must not use the exact check or the wait. An aborted
// fuzzy check hands over to the exact check and still succeeds. Run mode 102 waits 0.30 s before
// cropping.
INSTANTIATE_TEST_SUITE_P(
    Lift, ExampleTree,
    ::testing::Values(
        TreeCase{"enters_the_free_lift",
                 "lift.xml",
                 {"--goal", "3,0,1.57"},
                 0,
                 {"[sim crop_path_pose] crops (3.00, 0.00) to (2.50, 0.00)",
                  "[sim control_to_goal] reached (2.50, 0.00)",
                  "[sim is_fuzzy_global_free] lift frame of 4 points around (3.00, 0.00) is free",
                  "[sim force_global_path] forces 3 poses to (3.00, 0.00) through a lift frame of "
                  "4 points",
                  "[sim control_to_goal] reached (3.00, 0.00)",
                  "[sim spin_controller] turns from 0.00 rad to 1.57 rad", "Result is SUCCESS"},
                 {"[sim is_global_free]", "[sim wait_controller]"}},
        TreeCase{"exact_check_backs_up_a_failed_fuzzy_check",
                 "lift.xml",
                 {"--goal", "3,0", "--fail", "is_fuzzy_global_free:abort"},
                 0,
                 {"[sim is_fuzzy_global_free] lift frame of 4 points around (3.00, 0.00) cannot "
                  "be checked",
                  "[sim is_global_free] lift at (3.00, 0.00) is free",
                  "[sim force_global_path] forces", "Result is SUCCESS"},
                 {}},
        TreeCase{"waits_first_in_the_lift_waiting_area",
                 "lift.xml",
                 {"--goal", "3,0", "--run-mode", "102"},
                 0,
                 {"[sim wait_controller] waits 0.30 s", "[sim crop_path_pose] crops",
                  "Result is SUCCESS"},
                 {}}),
    treeCaseName);

// In run mode 300, waypoints.xml sends a single pose straight to control_to_goal with no global or
// local planning. In run mode 1 it fails with exit code 1 and never sends a waypoint goal or
// drives.
INSTANTIATE_TEST_SUITE_P(
    Waypoints, ExampleTree,
    ::testing::Values(TreeCase{"drives_straight_for_water_uptake",
                               "waypoints.xml",
                               {"--goal", "1,1", "--run-mode", "300"},
                               0,
                               {"WayPointsPlanningAction sendGoal",
                                "[sim control_to_goal] follows 1 poses to (1.00, 1.00) at 2.00 m/s",
                                "[sim control_to_goal] reached (1.00, 1.00)", "Result is SUCCESS"},
                               {"[sim global_planning]", "[sim local_planning]"}},
                      TreeCase{"cleaning_run_mode_does_not_drive",
                               "waypoints.xml",
                               {"--goal", "1,1", "--run-mode", "1"},
                               1,
                               {"Result is FAILURE"},
                               {"[sim control_to_goal]", "WayPointsPlanningAction sendGoal"}}),
    treeCaseName);

}  // namespace
}  // namespace velmora::testing
