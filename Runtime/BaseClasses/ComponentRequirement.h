#pragma once
// Which components a component class needs beside it on its game object, and which classes a
// game object may carry more than once. Built from the class registry on first use.
#include <vector>

// Ascending class IDs without duplicates.
typedef std::vector<int> RequiredClasses;

void InitComponentRequirements();
// Adds the required class to className and to every class derived from it that is registered now.
void AddRequiredClassIMPL(const char* className, const char* requiredClassName);
const RequiredClasses& FindRequiredComponentsForComponent(int classID);
bool DoesComponentAllowMultipleInclusion(int classID);
