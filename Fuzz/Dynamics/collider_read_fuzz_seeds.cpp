// Writes the seed inputs of the collider read fuzz program into a folder, the colliders and
// physic materials of the asset files named after it among them.
#include "Tests/Dynamics/Support/ColliderReadFuzzTarget.h"

#include "Tests/Support/StoredObjectFuzz.h"

int main(int argc, char** argv)
{
    return StoredObjectFuzz::WriteSeedsMain(argc, argv, &ColliderReadFuzz::ColliderSeeds);
}
