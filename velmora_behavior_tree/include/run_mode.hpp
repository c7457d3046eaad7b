// The kind of task the robot is carrying out, as the tree sees it.
#pragma once

// Carried as a plain `int`: on the blackboard under `run_mode` and in every `run_mode`
// port except SetRunMode's word. Its text form is the decimal number. Nodes compare it
// with equality only, so a value outside this list matches no run-mode condition.
enum RunMode : int {
  NAVIGATION = 0,
  CLEAN = 1,
  CHARGE = 2,
  LIFT_WAITING_AREA = 102,
  NAVIGATE_FOR_DYNAMIC = 200,
  DYNAMIC_COVERAGE = 201,
  DYNAMIC_COVERAGE_RESIDUES_ZONES = 202,
  NAVIGATE_FOR_WATER_UPTAKE = 300,
  FIXED_DISTANCE_NAVIGATE = 400,
};
