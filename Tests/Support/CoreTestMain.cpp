// The main of the test programs of the core libraries, which link nothing above the object model.
#include "Tests/Support/TestProgram.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    Halvo::PrepareTestProgram();
    return RUN_ALL_TESTS();
}
