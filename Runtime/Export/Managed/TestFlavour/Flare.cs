using System;

namespace HalvoEngine
{
// A flare asset, as a light's flare.
public partial class Flare : Object {}
}
