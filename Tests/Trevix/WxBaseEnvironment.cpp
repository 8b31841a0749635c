// The window library's base (string conversions, configuration files, standard paths) started once for the shell
// and mask view tests that run without a display. The GUI tests start the whole library in their own main instead.
#include <gtest/gtest.h>

#include <wx/init.h>

namespace
{
class CWxBaseEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(wxInitialize()); }
    void TearDown() override { wxUninitialize(); }
};

::testing::Environment* const g_pWxEnvironment = ::testing::AddGlobalTestEnvironment(new CWxBaseEnvironment);
} // namespace
