using System.Runtime.CompilerServices;

// The engine tests' scripts read the GUI's inner state (windows, layout groups, drag states)
// directly; the shipped assembly keeps it to itself.
[assembly: InternalsVisibleTo("TestScripts")]
