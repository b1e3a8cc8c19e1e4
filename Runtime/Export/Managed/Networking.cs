using System.Runtime.InteropServices;

#pragma warning disable 0169, 0649

namespace HalvoEngine
{
public sealed partial class HostData {}
public sealed partial class BitStream {}

[StructLayout(LayoutKind.Sequential)]
public partial struct NetworkPlayer { int index; }

[StructLayout(LayoutKind.Sequential)]
public partial struct NetworkViewID { int a, b, c; }

[StructLayout(LayoutKind.Sequential)]
public partial struct NetworkMessageInfo { double m_TimeStamp; NetworkPlayer m_Sender; NetworkViewID m_ViewID; }
}
