#pragma once
// The tests' own probe scripts (Tests/PlatformDependent/LinuxPlayer/Scripts), added to the sample
// through the data builder's test options.
#include <string>
#include <vector>

// The data builder's arguments that copy the probes' assembly into the bundle and add a behaviour
// of each named class to its scene ("SCENE:CLASS"); the bundle folder goes after them.
std::vector<std::string> ProbeArguments(const std::vector<std::string>& behaviours);
