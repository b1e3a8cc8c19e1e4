using HalvoEngine;

// Script classes with component requirements and edit-mode markers.

[ComponentRequirement(typeof(Rigidbody))]
public class RequiresOne : MonoBehaviour {}

public class RequiresNothing : MonoBehaviour {}

[ComponentRequirement(typeof(Collider))]
public class RequiresBelowAScript : RequiresNothing {}

[ComponentRequirement(typeof(Rigidbody), typeof(BoxCollider))]
[ComponentRequirement(typeof(Light), null, typeof(Camera))]
public class RequiresSeveral : MonoBehaviour {}

[ComponentRequirement(typeof(AudioSource))]
public class RequiresAlongTheChain : RequiresBelowAScript {}

[RunInEditMode]
public class EditModeScript : MonoBehaviour {}

public class BelowEditModeScript : EditModeScript {}
