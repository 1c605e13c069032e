#include "usagelog/scale.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "usagelog/log_data.h"

namespace usagelog {
namespace {

// The log's data of one run, its scale set up for a day count.
struct ScaledRun {
  explicit ScaledRun(int16_t day_count) {
    state.day_count = day_count;
    SetUpScale(state);
  }
  // Steps and counts the refusals.
  void Up(int index) { refusals += StepBarUp(state, index) == StepResult::kRefused; }
  void Down(int index) { refusals += StepBarDown(state, index) == StepResult::kRefused; }

  LogData state;
  size_t refusals = 0;
};

TEST(ScaleTest, SetUpScale) {
  struct Case {
    int16_t day_count;
    bool has_scale;
    uint32_t hour_capacity;
    uint32_t level_unit;
  };
  const Case cases[] = {
      {1, true, 60, 3},         {14, true, 840, 42},          {100, true, 6000, 300},
      {600, true, 36000, 1800}, {1092, true, 65520, 3276},    {1093, true, 65580, 3279},
      {2000, true, 120000, 6000}, {32767, true, 1966020, 98301}, {0, false, 0, 0},
      {-5, false, 0, 0},        {-32768, false, 0, 0},
  };
  for (const Case& c : cases) {
    ScaledRun run(c.day_count);
    run.state.has_scale = !c.has_scale;  // SetUpScale must set it either way
    run.state.hour_capacity = run.state.level_unit = 99;
    SetUpScale(run.state);
    EXPECT_EQ(run.state.has_scale, c.has_scale) << "DayCount " << c.day_count;
    EXPECT_EQ(run.state.hour_capacity, c.hour_capacity) << "DayCount " << c.day_count;
    EXPECT_EQ(run.state.level_unit, c.level_unit) << "DayCount " << c.day_count;
  }
}

TEST(ScaleTest, CapHourValuesCutsOnlyValuesAboveTheCapacity) {
  struct Case {
    int16_t day_count;
    uint16_t value;
    uint16_t after;
  };
  const Case cases[] = {
      {600, 40000, 36000},  {600, 36000, 36000}, {600, 36001, 36000}, {1092, 65535, 65520},
      {1, 61, 60},          {1, 60, 60},         {100, 0, 0},
      {1093, 65535, 65535},  // a capacity above every value
      {2000, 65535, 65535},  {0, 65535, 65535},  {-3, 500, 500},      // no scale, nothing lost
  };
  for (const Case& c : cases) {
    ScaledRun run(c.day_count);
    run.state.log.hour_minutes.fill(0);
    run.state.log.hour_minutes[7] = c.value;
    CapHourValues(run.state);
    EXPECT_EQ(run.state.log.hour_minutes[7], c.after) << c.day_count << " days, " << c.value;
    EXPECT_EQ(run.state.values_capped, c.after != c.value) << c.day_count << " days, " << c.value;
    EXPECT_FALSE(run.state.graph_changed) << c.day_count << " days, " << c.value;
  }
}

TEST(ScaleTest, CapHourValuesCutsOneHourAndLeavesTheOthers) {
  ScaledRun run(600);
  run.state.log.hour_minutes.fill(100);
  run.state.log.hour_minutes[3] = 40000;
  CapHourValues(run.state);
  EXPECT_TRUE(run.state.values_capped);
  EXPECT_EQ(run.state.log.hour_minutes[3], 36000);
  EXPECT_EQ(BarLevel(run.state, 3), 20);
  for (int h = 0; h < kHours; ++h) {
    if (h != 3) {
      EXPECT_EQ(run.state.log.hour_minutes[h], 100) << "hour " << h;
    }
  }
}

TEST(ScaleTest, BarLevel) {
  struct Case {
    int16_t day_count;
    uint16_t value;
    int level;
  };
  const Case cases[] = {
      {100, 0, 0},      {100, 299, 0},    {100, 300, 1},   {100, 5999, 19}, {100, 6000, 20},
      {100, 4321, 14},  {1, 59, 19},      {1, 2, 0},       {14, 420, 10},   {600, 36000, 20},
      {700, 34000, 16}, {1092, 65520, 20}, {2000, 65535, 10}, {0, 65535, 0}, {-1, 300, 0},
  };
  for (const Case& c : cases) {
    ScaledRun run(c.day_count);
    run.state.log.hour_minutes[23] = c.value;
    EXPECT_EQ(BarLevel(run.state, 23), c.level) << c.day_count << " days, " << c.value;
  }
}

enum class Step { kUp, kDown };

TEST(ScaleTest, StepsStoreTheNextLevelOrAreRefused) {
  struct Case {
    int16_t day_count;
    uint16_t value;
    Step step;
    uint16_t after;  // the value before it when refused
    bool refused;
  };
  const Case cases[] = {
      {1, 59, Step::kUp, 60, false},        {1, 60, Step::kUp, 60, true},
      {1, 2, Step::kDown, 2, true},         {1, 3, Step::kDown, 0, false},
      {1, 0, Step::kUp, 3, false},          {1, 0, Step::kDown, 0, true},
      {100, 4321, Step::kUp, 4500, false},  {100, 4321, Step::kDown, 3900, false},
      {100, 6000, Step::kDown, 5700, false},
      {700, 34000, Step::kUp, 35700, false}, {700, 34000, Step::kDown, 31500, false},
      {1092, 62244, Step::kUp, 65520, false}, {1092, 65520, Step::kUp, 65520, true},
      {1092, 65520, Step::kDown, 62244, false},
      // A period longer than 1,092 days: no step may store above 65,535.
      {2000, 54000, Step::kUp, 60000, false}, {2000, 60000, Step::kUp, 60000, true},
      {2000, 65535, Step::kDown, 54000, false}, {1093, 0, Step::kUp, 3279, false},
      // No scale: every step is refused.
      {0, 0, Step::kUp, 0, true},           {0, 500, Step::kDown, 500, true},
      {-7, 500, Step::kUp, 500, true},      {-7, 500, Step::kDown, 500, true},
  };
  for (const Case& c : cases) {
    ScaledRun run(c.day_count);
    run.state.log.hour_minutes.fill(1);
    run.state.log.hour_minutes[5] = c.value;
    const StepResult result = c.step == Step::kUp ? StepBarUp(run.state, 5) : StepBarDown(run.state, 5);
    const char* name = c.step == Step::kUp ? "up" : "down";
    EXPECT_EQ(run.state.log.hour_minutes[5], c.after) << c.day_count << " days, " << c.value << " " << name;
    EXPECT_EQ(run.state.graph_changed, !c.refused) << c.day_count << " days, " << c.value << " " << name;
    EXPECT_EQ(result, c.refused ? StepResult::kRefused : StepResult::kStepped)
        << c.day_count << " days, " << c.value << " " << name;
    for (int h = 0; h < kHours; ++h) {
      if (h != 5) {
        EXPECT_EQ(run.state.log.hour_minutes[h], 1) << "hour " << h << " moved";
      }
    }
  }
}

TEST(ScaleTest, AStepOffTheBarsChangesNothingAndIsNoRefusal) {
  for (int index : {-1, kHours}) {
    ScaledRun run(14);
    const UsageLog before = run.state.log;
    EXPECT_EQ(StepBarUp(run.state, index), StepResult::kOffTheBars) << index;
    EXPECT_EQ(StepBarDown(run.state, index), StepResult::kOffTheBars) << index;
    EXPECT_EQ(run.state.log, before) << index;
    EXPECT_FALSE(run.state.graph_changed) << index;
    EXPECT_TRUE(run.state.hours_changed.none()) << index;
  }
}

// With LevelUnit 30 a value between levels steps from the level it had.
TEST(ScaleTest, AValueBetweenLevelsStepsOntoALevel) {
  ScaledRun up(10);
  ASSERT_EQ(up.state.level_unit, 30u);
  up.state.log.hour_minutes[0] = 250;
  StepBarUp(up.state, 0);
  EXPECT_EQ(up.state.log.hour_minutes[0], 270);

  ScaledRun down(10);
  down.state.log.hour_minutes[0] = 250;
  StepBarDown(down.state, 0);
  EXPECT_EQ(down.state.log.hour_minutes[0], 210);
}

TEST(ScaleTest, StepsClimbToTheTopAndBackToZero) {
  ScaledRun run(1);
  run.state.log.hour_minutes[0] = 54;
  run.Up(0);
  run.Up(0);
  EXPECT_EQ(run.state.log.hour_minutes[0], 60);
  EXPECT_EQ(run.refusals, 0u);
  run.Up(0);
  EXPECT_EQ(run.state.log.hour_minutes[0], 60);
  EXPECT_EQ(run.refusals, 1u);
  EXPECT_TRUE(run.state.graph_changed);
  for (int i = 0; i < 20; ++i) run.Down(0);
  EXPECT_EQ(run.state.log.hour_minutes[0], 0);
  EXPECT_EQ(run.refusals, 1u);
  run.Down(0);
  EXPECT_EQ(run.refusals, 2u);
}

}  // namespace
}  // namespace usagelog
