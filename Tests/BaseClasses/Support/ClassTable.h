#pragma once
// The engine's class table as the asset files expect it, kept apart from the engine's own
// registration code so that tests compare the two.
#include <vector>

struct ExpectedClass
{
    int classID;
    const char* name;
    int baseClassID;
    bool isAbstract;
};

const std::vector<ExpectedClass>& ExpectedClasses();
const ExpectedClass* FindExpectedClass(int classID);
int ExpectedClassIDOf(const char* name);
