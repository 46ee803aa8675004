// Every test of this program sees the app as it shows itself: its style, palette, style sheet and fonts.
#include "shell/kit/app_theme.h"

#include <gtest/gtest.h>

namespace {

class AppThemeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { dorvalink::shell::installAppTheme(); }
};

[[maybe_unused]] const ::testing::Environment* const kAppTheme =
    ::testing::AddGlobalTestEnvironment(new AppThemeEnvironment);

} // namespace
