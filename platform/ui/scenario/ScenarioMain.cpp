// GoogleTest main of a scenario test program: the program's application
// object is made by the test itself, as the program's own main makes it, on
// a 1280 x 1024 offscreen screen. Message boxes are real: the driver closes
// them as a person would.
#include <gtest/gtest.h>

#include "platform/ui/scenario/Scenario.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    platform::ui::scenario::UseScreen(1280, 1024);
    return RUN_ALL_TESTS();
}
