// What MapMarkNode puts into its requests, read back from a simulated MapMark service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "geometry_msgs/msg/polygon.hpp"
#include "service_test_helpers.hpp"
#include "sim_map_mark_service.hpp"
#include "tree_fixture.hpp"
#include "velmora_nav_protocol/action/global_planning.hpp"
#include "velmora_nav_protocol/srv/map_mark.hpp"

namespace {

using BT::NodeStatus;
using MapMark = velmora_nav_protocol::srv::MapMark;
using Points = std::vector<std::pair<float, float>>;

// Fills the blackboard before the tree is built.
using Seed = std::function<void(BT::Blackboard&)>;

// Builds each test's tree fresh from the listed plugins and a simulated "map_mark" service. Tests
// check what reaches the service, not the node's internal state.
class MapMarkNodeTest : public ::testing::Test {
 protected:
  // Builds one MapMarkNode with the given attributes, runs it to the end and returns the
  // request the service received.
  MapMark::Request sentRequest(const std::string& attributes, const Seed& seed = {}) {
    // The seed runs before build so that ports pointing at blackboard entries find their values on
    // the first tick.
    if (seed) {
      seed(*fixture_.blackboard());
    }
    // The attributes go inside the tag; with "mark_name=\"dock\"" the tree is <MapMarkNode
    // service_name="map_mark" mark_name="dock"/>.
    fixture_.build("<MapMarkNode service_name=\"map_mark\" " + attributes + "/>");
    EXPECT_EQ(fixture_.tickUntilDone(), NodeStatus::SUCCESS);
    const auto requests = service_.requests();
    EXPECT_EQ(requests.size(), 1U);
    // If nothing arrived, the size check has already failed; returning a default request lets the
    // caller's checks run without indexing an empty vector.
    return requests.empty() ? MapMark::Request() : requests.back();
  }

  // LocalPlanning, loaded first, also has a polygon-list port: the text forms must still hold.
  velmora::testing::TreeFixture fixture_{{"plugin_local_planning", "plugin_map_mark"}};
  velmora::test::SimMapMarkService service_{"map_mark"};
};

// Turns each polygon into (x, y) pairs and checks that every z is 0, so zone cases can be written
// as plain numbers; an empty polygon stays as an empty entry.
std::vector<Points> pointsOf(const std::vector<geometry_msgs::msg::Polygon>& zones) {
  std::vector<Points> polygons;
  for (const auto& zone : zones) {
    polygons.emplace_back();
    for (const auto& point : zone.points) {
      EXPECT_EQ(point.z, 0.0F);
      polygons.back().emplace_back(point.x, point.y);
    }
  }
  return polygons;
}

struct EnableCase {
  std::string name;
  std::string attributes;
  Seed seed;
  // The value expected in the request's enable field.
  bool enable;
};

class EnableFromRunMode : public MapMarkNodeTest,
                          public ::testing::WithParamInterface<EnableCase> {};

TEST_P(EnableFromRunMode, IsSetWhenTheRunModeIsListed) {
  const MapMark::Request request =
      sentRequest("mark_name=\"dock\" " + GetParam().attributes, GetParam().seed);
  EXPECT_EQ(request.enable, GetParam().enable);
  EXPECT_EQ(request.mark_name, "dock");
}

Seed runModeEntry(int mode) {
  // Stores run_mode as an int, unlike the text entries used by some cases.
  return [mode](BT::Blackboard& blackboard) { blackboard.set<int>("run_mode", mode); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnableFromRunMode,
    ::testing::Values(
        EnableCase{"ListedMode", "enable_mode_list=\"1;2\" run_mode=\"{run_mode}\"",
                   runModeEntry(2), true},
        EnableCase{"UnlistedModeIsStillSent", "enable_mode_list=\"1;2\" run_mode=\"{run_mode}\"",
                   runModeEntry(0), false},
        EnableCase{"LiteralMode", "enable_mode_list=\"0;201;202\" run_mode=\"202\"", {}, true},
        EnableCase{
            "ModeFromTextEntry", "enable_mode_list=\"0;201;202\" run_mode=\"{mode_text}\"",
            [](BT::Blackboard& blackboard) { blackboard.set<std::string>("mode_text", "201"); },
            true},
        EnableCase{"ListFromTextEntry", "enable_mode_list=\"{modes}\" run_mode=\"{run_mode}\"",
                   [](BT::Blackboard& blackboard) {
                     // The list is ';'-separated and may come from a text entry; 400 is listed, so
                     // enable is true. In other cases a word or an empty piece makes the whole
                     // list unreadable, and a missing or unwritten run_mode gives false, yet a
                     // request is still sent.
                     blackboard.set<std::string>("modes", "300;400");
                     blackboard.set<int>("run_mode", 400);
                   },
                   true},
        EnableCase{"NoList", "run_mode=\"{run_mode}\"", runModeEntry(0), false},
        EnableCase{"ListWithAWord", "enable_mode_list=\"1;x\" run_mode=\"{run_mode}\"",
                   runModeEntry(1), false},
        EnableCase{"ListWithAnEmptyPiece", "enable_mode_list=\"1;;2\" run_mode=\"{run_mode}\"",
                   runModeEntry(1), false},
        EnableCase{"NoRunModeAttribute", "enable_mode_list=\"0;1\"", {}, false},
        EnableCase{"RunModeEntryNeverWritten",
                   "enable_mode_list=\"0;1\" run_mode=\"{run_mode}\"",
                   {},
                   false}),
    velmora::testing::caseName<EnableCase>);

struct ZonesCase {
  std::string name;
  std::string attributes;
  std::string mark_name;
  // Expected polygons as (x, y) pairs; an empty vector means the request carries no zones.
  std::vector<Points> zones;
};

class NameAndZones : public MapMarkNodeTest, public ::testing::WithParamInterface<ZonesCase> {};

TEST_P(NameAndZones, GoOutAsTheTreeGivesThem) {
  const MapMark::Request request = sentRequest(GetParam().attributes);
  EXPECT_EQ(request.mark_name, GetParam().mark_name);
  // ';' separates polygons and ',' separates numbers, taken in x, y pairs. A trailing separator is
  // dropped but an empty middle polygon is kept, and " 1.5x" and "-2e1" read as 1.5 and -20. An
  // odd count, a non-number or empty text gives no zones at all. With no name and no readable
  // zones, the name becomes "origin_zones".
  EXPECT_EQ(pointsOf(request.zones), GetParam().zones);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NameAndZones,
    ::testing::Values(
        ZonesCase{"TwoPolygons",
                  "mark_name=\"m\" mark_zones=\"1,2,3,4;5,6,7,8\"",
                  "m",
                  {{{1, 2}, {3, 4}}, {{5, 6}, {7, 8}}}},
        ZonesCase{"TrailingSemicolon", "mark_name=\"m\" mark_zones=\"1,2;\"", "m", {{{1, 2}}}},
        ZonesCase{"EmptyMiddlePolygon",
                  "mark_name=\"m\" mark_zones=\"1,2;;3,4\"",
                  "m",
                  {{{1, 2}}, {}, {{3, 4}}}},
        ZonesCase{"TrailingComma", "mark_name=\"m\" mark_zones=\"1,2,\"", "m", {{{1, 2}}}},
        ZonesCase{"BlanksAndTrailersAroundNumbers",
                  "mark_name=\"m\" mark_zones=\" 1.5x,-2e1\"",
                  "m",
                  {{{1.5F, -20.0F}}}},
        ZonesCase{"LeadingCommaIsAnOddCount", "mark_name=\"m\" mark_zones=\",1,2\"", "m", {}},
        ZonesCase{"OddCount", "mark_name=\"m\" mark_zones=\"1,2,3\"", "m", {}},
        ZonesCase{"NotANumber", "mark_name=\"m\" mark_zones=\"1,y\"", "m", {}},
        ZonesCase{"EmptyText", "mark_name=\"m\" mark_zones=\"\"", "m", {}},
        ZonesCase{"NameOnly", "mark_name=\"m\"", "m", {}},
        ZonesCase{"ZonesOnly", "mark_zones=\"1,2\"", "", {{{1, 2}}}},
        ZonesCase{"UnreadableZonesAndNoName", "mark_zones=\"1,2,3\"", "origin_zones", {}},
        ZonesCase{"NeitherAndNoGlobalResult", "", "origin_zones", {}},
        ZonesCase{"GlobalResultAsText", "global_result=\"1,2\"", "origin_zones", {}},
        ZonesCase{
            "GlobalResultNeverWritten", "global_result=\"{global_result}\"", "origin_zones", {}}),
    velmora::testing::caseName<ZonesCase>);

// When neither a name nor zones are given, the node sends the origin zones of the global planning
// result under the name "origin_zones".
TEST_F(MapMarkNodeTest, NeitherNameNorZonesSendsTheOriginZonesOfTheGlobalResult) {
  velmora_nav_protocol::action::GlobalPlanning_Result result;
  result.origin_zones.resize(2);
  geometry_msgs::msg::Point32 point;
  point.x = 4.0F;
  point.y = -1.5F;
  // Zone 0 stays empty and zone 1 gets one point, so the comparison checks both the order and the
  // emptiness of the zones.
  result.origin_zones[1].points.push_back(point);
  result.goal_zones.resize(1);  // not what is sent

  const MapMark::Request request =
      sentRequest("global_result=\"{global_result}\"",
                  [&](BT::Blackboard& blackboard) { blackboard.set("global_result", result); });
  EXPECT_EQ(request.mark_name, "origin_zones");
  // goal_zones was filled too, but only origin_zones is expected in the request.
  EXPECT_EQ(request.zones, result.origin_zones);
}

TEST_F(MapMarkNodeTest, RequestFollowsThePortsOfTheTickThatSendsIt) {
  fixture_.blackboard()->set<std::string>("name", "first");
  fixture_.build(
      "<MapMarkNode service_name=\"map_mark\" mark_name=\"{name}\" mark_zones=\"1,2\"/>");
  ASSERT_EQ(fixture_.tickUntilDone(), NodeStatus::SUCCESS);
  // The blackboard is changed after the first run, so the second request shows that the ports are
  // read again on the tick that sends it.
  fixture_.blackboard()->set<std::string>("name", "second");
  service_.respond(false);
  // With the service answering success = false, the node ends in FAILURE.
  ASSERT_EQ(fixture_.tickUntilDone(), NodeStatus::FAILURE);

  const auto requests = service_.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].mark_name, "first");
  EXPECT_EQ(requests[1].mark_name, "second");
}

}  // namespace
