// Writes the well-formed seed inputs of the stored joints fuzz program into a folder, normally
// Fuzz/Dynamics/corpus/stored_joints.
#include "Tests/Dynamics/Support/StoredJointsFuzzTarget.h"

#include "Tests/Support/EngineClasses.h"
#include "Tests/Support/EveryEngineClass.h"
#include "Tests/Support/FuzzCorpus.h"

int main(int argc, char** argv)
{
    SetEngineClassPreparation(&KeepEveryEngineClass);
    return WriteFuzzSeedsMain(argc, argv, StoredJointsFuzz::StoredJointSeeds());
}
