using System;

namespace HalvoEngine
{
// A mesh a script makes is empty and the script's own.
public partial class Mesh
{
    public Mesh()
    {
        INTERNAL_CALL_Internal_Create(this);
    }
}
}
