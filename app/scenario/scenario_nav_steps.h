#pragma once

namespace viza {

class ScenarioRunner;

// Navigation steps and checks for scenarios (the scene's navigation mesh):
//   warp PATH X Y Z                  put the NavMeshAgent on PATH at the mesh point there; the
//                                    step fails when the warp does (no mesh point that near)
//   expect navmesh X Y Z [TOL]       the mesh has a point within TOL metres across (default 0.05)
//                                    of (X, Z), between Y - 2 and Y + 2
//   expect navmesh_none X Y Z        no mesh point within 1 m across (walls, outside the level)
void add_nav_steps(ScenarioRunner& runner);

}  // namespace viza
