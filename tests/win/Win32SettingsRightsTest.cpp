// The registry accessor over the real registry, used by someone who is not an administrator, on
// a key whose access list is the one Molvane Setup gives the settings key.
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "ERegistryException.h"
#include "TRegistry.h"
#include "WinTestSupport.h"
#include "win32/Win32Registry.h"

namespace {

const char* const kRightsScratch = "Software\\MolvaneTest\\Rights";

// SYSTEM and Administrators full control; Users as given.
std::string accessList(const char* usersRights) {
  return std::string("D:(A;CI;KA;;;S-1-5-18)(A;CI;KA;;;S-1-5-32-544)(A;CI;") + usersRights +
         ";;;S-1-5-32-545)";
}

void applyAccessList(HKEY key, const std::string& sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(sddl.c_str(), SDDL_REVISION_1,
                                                                   &descriptor, nullptr));
  EXPECT_EQ(RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor), ERROR_SUCCESS);
  LocalFree(descriptor);
}

// While it lives, this thread acts with the process's own token in which the Administrators
// group only ever denies: as the same user without an administrator's rights.
class NotAnAdministrator {
public:
  NotAnAdministrator() {
    HANDLE own = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE | TOKEN_QUERY, &own)) return;
    BYTE administrators[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof administrators;
    CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, administrators, &size);
    SID_AND_ATTRIBUTES deny{administrators, 0};
    HANDLE restricted = nullptr;
    if (CreateRestrictedToken(own, 0, 1, &deny, 0, nullptr, 0, nullptr, &restricted) &&
        DuplicateToken(restricted, SecurityImpersonation, &token_))
      active = SetThreadToken(nullptr, token_) != FALSE;
    if (restricted) CloseHandle(restricted);
    CloseHandle(own);
  }
  ~NotAnAdministrator() {
    SetThreadToken(nullptr, nullptr);
    if (token_) CloseHandle(token_);
  }
  NotAnAdministrator(const NotAnAdministrator&) = delete;
  NotAnAdministrator& operator=(const NotAnAdministrator&) = delete;

  bool active = false;

private:
  HANDLE token_ = nullptr;
};

class Win32SettingsRights : public ::testing::Test {
protected:
  void SetUp() override { scratch.setDword("First Use", 0); }

  DWORD storedFirstUse() {
    DWORD type = REG_NONE;
    std::vector<std::uint8_t> data;
    EXPECT_TRUE(scratch.value("First Use", type, data));
    return data.size() == 4 ? data[0] : 0xFFFFFFFF;
  }

  ScratchKey scratch{HKEY_CURRENT_USER, kRightsScratch};
  Win32Registry registry;
};

TEST_F(Win32SettingsRights, QueryAndSetValueForUsersLetTheAccessorReadAndWrite) {
  applyAccessList(scratch.handle(), accessList("0x2001b"));  // KEY_READ | KEY_SET_VALUE
  {
    NotAnAdministrator user;
    ASSERT_TRUE(user.active) << "cannot act without the Administrators group";
    reg::Handle full = reg::kNoKey;
    // The accessor's own rights are refused to such a user...
    EXPECT_EQ(registry.openKey(reg::kCurrentUser, kRightsScratch, reg::kAllAccess, &full),
              reg::kAccessDenied);
    // ...and still the settings can be read and stored.
    TRegistry reg(registry);
    ASSERT_TRUE(reg.OpenKey(kRightsScratch));
    EXPECT_EQ(reg.ReadInteger("First Use"), 0);
    EXPECT_NO_THROW(reg.WriteInteger("First Use", 1));
  }
  EXPECT_EQ(storedFirstUse(), 1u);
}

TEST_F(Win32SettingsRights, ReadRightsAloneLeaveTheKeyClosedAndWritesFail) {
  applyAccessList(scratch.handle(), accessList("KR"));  // KEY_READ, as below HKLM\Software
  {
    NotAnAdministrator user;
    ASSERT_TRUE(user.active) << "cannot act without the Administrators group";
    TRegistry reg(registry);
    EXPECT_FALSE(reg.OpenKey(kRightsScratch));
    try {
      reg.WriteInteger("First Use", 1);
      ADD_FAILURE() << "the write did not fail";
    } catch (const ERegistryException& e) {
      EXPECT_STREQ(e.what(), "Failed to set data for 'First Use'");
    }
  }
  EXPECT_EQ(storedFirstUse(), 0u);
}

}  // namespace
