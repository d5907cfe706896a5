// The main of an end-to-end test program: the tests run on a desktop of
// their own, started once for the program (listing the tests needs none).
#include "e2e/support/Desktop.h"

#include <gtest/gtest.h>

namespace {

class DesktopEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(m_desktop.Start()) << m_desktop.Error(); }
    void TearDown() override { m_desktop.Stop(); }

private:
    e2e::Desktop m_desktop;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new DesktopEnvironment);
    return RUN_ALL_TESTS();
}
