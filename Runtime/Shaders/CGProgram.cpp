/*
 * Derives a program's script class name from its name's path.
 */
#include "Runtime/Shaders/CGProgram.h"

#include "Runtime/Utilities/PathNameUtility.h"

IMPLEMENT_CLASS(CGProgram)

std::string CGProgram::GetScriptClassName() const
{
    return GetLastPathNameComponent(m_CGProgramName);
}
