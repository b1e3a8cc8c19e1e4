using System;
using System.Runtime.InteropServices;

#pragma warning disable 0169, 0649

namespace HalvoEngine
{
public sealed partial class HostData {}
// What a network view serializes through; only the network layer makes one with a stream.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class BitStream
{
    IntPtr m_Ptr;
}

// Measures the time to an address; this build has no network layer, so a ping never finishes.
[StructLayout(LayoutKind.Sequential)]
public sealed partial class Ping
{
    IntPtr m_Ptr;

    ~Ping() { DestroyPing(); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct NetworkPlayer
{
    int m_Index;

    public int index { get { return m_Index; } }

    public override bool Equals(object other)
    {
        if (!(other is NetworkPlayer))
            return false;
        return ((NetworkPlayer)other).m_Index == m_Index;
    }

    public override int GetHashCode() { return m_Index.GetHashCode(); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct NetworkViewID
{
    int a, b, c;

    // Comparing and naming an identifier is the network layer's business.
    public override bool Equals(object other)
    {
        if (!(other is NetworkViewID))
            return false;
        return Internal_Compare(this, (NetworkViewID)other);
    }

    public override int GetHashCode() { return a ^ b ^ c; }

    public override string ToString() { return Internal_GetString(this); }
}

[StructLayout(LayoutKind.Sequential)]
public partial struct NetworkMessageInfo { double m_TimeStamp; NetworkPlayer m_Sender; NetworkViewID m_ViewID; }
}
