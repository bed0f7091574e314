// Molvane run by a user who is not an administrator: the settings key below HKEY_LOCAL_MACHINE
// refuses such a user full access, and grants what its access list says.
#include <gtest/gtest.h>

#include "Locations.h"
#include "Main.h"
#include "MolvaneHome.h"

namespace {

struct RightsCase {
  const char* title;
  std::uint32_t granted;  // what the key's access list grants the user
  // What the user meets: the messages of start-up, and of a click on the second option.
  std::vector<std::string> startupMessages;
  std::vector<std::string> clickMessages;
  bool stored;  // whether start-up and the click stored their values
};

void PrintTo(const RightsCase& c, std::ostream* os) { *os << c.title; }

class SettingsRights : public ::testing::TestWithParam<RightsCase> {};

TEST_P(SettingsRights, DecideWhetherStartUpAndOptionsStoreTheirValues) {
  const RightsCase& c = GetParam();
  MolvaneHome h;
  h.settings("Lib 1", true, false);
  h.library("Lib 1");
  h.iTunesFiles({"iTunes Library.itl"});
  h.registry.setDword(reg::kLocalMachine, Locations::kSettingsKey, "First Use", 0);
  h.registry.grant(reg::kLocalMachine, Locations::kSettingsKey, c.granted);
  h.start();
  EXPECT_EQ(h.reporter.messages, c.startupMessages);
  EXPECT_EQ(h.storedSettings().at("First Use").data[0], c.stored ? 1 : 0);
  EXPECT_EQ(MolvaneHome::namesIn(h.librariesRoot / "Lib 1"),
            c.stored ? std::vector<std::string>{"iTunes Library.itl"} : std::vector<std::string>{});

  h.reporter.messages.clear();
  h.form1().CheckBox2->userClick();
  EXPECT_EQ(h.reporter.messages, c.clickMessages);
  EXPECT_EQ(h.storedSettings().at("Copy Content").data[0], c.stored ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    NotAnAdministrator, SettingsRights,
    ::testing::Values(
        RightsCase{"QueryAndSetValueAsMolvaneSetupGrantsThem",
                   reg::kQueryValue | reg::kSetValue, {}, {}, true},
        RightsCase{"ReadAndSetValue", reg::kRead | reg::kSetValue, {}, {}, true},
        // Below HKEY_LOCAL_MACHINE\Software the Users group may only read.
        RightsCase{"ReadOnly",
                   reg::kRead,
                   {"Failed to get data for 'First Use'"},
                   {"Failed to set data for 'Overwrite Library'"},
                   false},
        RightsCase{"SetValueWithoutQueryValue",
                   reg::kSetValue,
                   {"Failed to get data for 'First Use'"},
                   {"Failed to set data for 'Overwrite Library'"},
                   false}),
    [](const auto& param) { return std::string(param.param.title); });

}  // namespace
