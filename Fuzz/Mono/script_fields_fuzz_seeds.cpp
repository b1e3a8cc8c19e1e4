// Writes the seed inputs of the script fields fuzz program into a folder, the script data of the
// behaviours of the asset files named after it among them.
#include "Tests/Mono/Support/ScriptFieldsFuzzTarget.h"

#include "Tests/Support/StoredObjectFuzz.h"

int main(int argc, char** argv)
{
    return StoredObjectFuzz::WriteSeedsMain(argc, argv, &ScriptFieldsFuzz::ScriptFieldsSeeds);
}
