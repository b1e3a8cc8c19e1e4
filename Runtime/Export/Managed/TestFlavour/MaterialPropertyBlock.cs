using System;

namespace HalvoEngine
{
// Members only the flavour that declares every call carries: the calls they make are not part of
// the shipped interface.

// The block's native record is made with the object and released when the object is collected.
public sealed partial class MaterialPropertyBlock
{
    public MaterialPropertyBlock()
    {
        INTERNAL_CALL_InitBlock(this);
    }

    ~MaterialPropertyBlock()
    {
        INTERNAL_CALL_DestroyBlock(this);
    }
}
}
