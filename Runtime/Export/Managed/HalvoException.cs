using System;

namespace HalvoEngine
{
// What the engine raises in a script when an internal call cannot do what was asked.
[Serializable]
public class HalvoException : Exception
{
    public HalvoException() {}
    public HalvoException(string message) : base(message) {}
    public HalvoException(string message, Exception inner) : base(message, inner) {}
}
}
