/*
 * Keeps 101 engine classes linked into the player by calling one hook function for each, group by
 * group. A linker takes an object file out of a static library only to satisfy a symbol that is
 * still undefined, so the reference to a hook brings in the unit that defines it, static objects
 * included. The macros turn a class name into the hook's address and, for a printed class, its ID.
 * The group functions consist of such macro lines, and the last function runs all eight groups. No
 * state is kept here, so running a group twice only prints its lines again.
 */
#include "PlatformDependent/iPhonePlayer/ClassRegistration.h"

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/Utilities/LogAssert.h"

// Each hook is an empty function defined beside its class, in the unit that registers it.
void ForceInclude_Animation();
void ForceInclude_AnimationClip();
void ForceInclude_AnimationManager();
void ForceInclude_AssetBundle();
void ForceInclude_AudioClip();
void ForceInclude_AudioListener();
void ForceInclude_AudioManager();
void ForceInclude_AudioSource();
void ForceInclude_BaseBehaviourManager();
void ForceInclude_Behaviour();
void ForceInclude_BehaviourManager();
void ForceInclude_BoxCollider();
void ForceInclude_BuildSettings();
void ForceInclude_CGProgram();
void ForceInclude_Camera();
void ForceInclude_CapsuleCollider();
void ForceInclude_CharacterController();
void ForceInclude_CharacterJoint();
void ForceInclude_Collider();
void ForceInclude_Component();
void ForceInclude_ConfigurableJoint();
void ForceInclude_ConstantForce();
void ForceInclude_Cubemap();
void ForceInclude_DelayedCallManager();
void ForceInclude_EditorExtension();
void ForceInclude_EllipsoidParticleEmitter();
void ForceInclude_Filter();
void ForceInclude_FixedBehaviourManager();
void ForceInclude_FixedJoint();
void ForceInclude_Flare();
void ForceInclude_FlareLayer();
void ForceInclude_Font();
void ForceInclude_GUIElement();
void ForceInclude_GUILayer();
void ForceInclude_GUIText();
void ForceInclude_GUITexture();
void ForceInclude_GameManager();
void ForceInclude_GameObject();
void ForceInclude_GlobalGameManager();
void ForceInclude_Halo();
void ForceInclude_HaloLayer();
void ForceInclude_HaloManager();
void ForceInclude_HingeJoint();
void ForceInclude_InputManager();
void ForceInclude_Joint();
void ForceInclude_LateBehaviourManager();
void ForceInclude_LensFlare();
void ForceInclude_LevelGameManager();
void ForceInclude_Light();
void ForceInclude_LightmapSettings();
void ForceInclude_LineRenderer();
void ForceInclude_MasterServerInterface();
void ForceInclude_Material();
void ForceInclude_Mesh();
void ForceInclude_MeshCollider();
void ForceInclude_MeshFilter();
void ForceInclude_MeshParticleEmitter();
void ForceInclude_MeshRenderer();
void ForceInclude_MonoBehaviour();
void ForceInclude_MonoManager();
void ForceInclude_MonoScript();
void ForceInclude_NamedObject();
void ForceInclude_NotificationManager();
void ForceInclude_ParticleAnimator();
void ForceInclude_ParticleEmitter();
void ForceInclude_ParticleRenderer();
void ForceInclude_PhysicMaterial();
void ForceInclude_PhysicsManager();
void ForceInclude_Pipeline();
void ForceInclude_PipelineManager();
void ForceInclude_PlayerSettings();
void ForceInclude_Projector();
void ForceInclude_QualitySettings();
void ForceInclude_RaycastCollider();
void ForceInclude_RenderLayer();
void ForceInclude_RenderManager();
void ForceInclude_RenderSettings();
void ForceInclude_RenderTexture();
void ForceInclude_Renderer();
void ForceInclude_ResourceManager();
void ForceInclude_Rigidbody();
void ForceInclude_Scene();
void ForceInclude_ScriptMapper();
void ForceInclude_Shader();
void ForceInclude_SkinnedMeshRenderer();
void ForceInclude_Skybox();
void ForceInclude_SphereCollider();
void ForceInclude_SpringJoint();
void ForceInclude_TagManager();
void ForceInclude_TextAsset();
void ForceInclude_TextMesh();
void ForceInclude_Texture();
void ForceInclude_Texture2D();
void ForceInclude_Texture3D();
void ForceInclude_TextureRect();
void ForceInclude_TimeManager();
void ForceInclude_TrailRenderer();
void ForceInclude_Transform();
void ForceInclude_UpdateManager();
void ForceInclude_WheelCollider();
void ForceInclude_WorldParticleCollider();

namespace
{
// Calling the hook is what ties its unit into the program; the class ID is what gets printed.
void KeepClass(void (*hook)(), int classID)
{
    // The hook has no work to do. The call is here for the reference it makes, and the console
    // line follows only once it has returned.
    hook();
    printf_console("Halvo runtime class registered %d\n", classID);
}

// Classes the start-up does not list but the program still needs; kept without a line.
void KeepClassQuietly(void (*hook)())
{
    hook();
}
}

// The name is pasted onto the prefix, so KEEP(Camera) becomes KeepClass(&ForceInclude_Camera,
// ClassID(Camera)). A declaration at the top of the file leaves no reference by itself; taking the
// address here does. A new class therefore needs both its declaration and a line in one of the
// groups, and a hook that is defined nowhere fails at link time.
#define KEEP(name) KeepClass(&ForceInclude_##name, ClassID(name))
// Uses no class ID: KEEP_QUIETLY(Scene) needs only the hook ForceInclude_Scene.
#define KEEP_QUIETLY(name) KeepClassQuietly(&ForceInclude_##name)

void RegisterAnimationClasses()
{
    KEEP(Animation);
    KEEP(AnimationClip);
    KEEP(AnimationManager);
}

void RegisterAudioClasses()
{
    KEEP(AudioClip);
    KEEP(AudioListener);
    KEEP(AudioManager);
    KEEP(AudioSource);
}

// Twelve classes print a line and eleven are kept quietly, so the console shows about half of what
// this group keeps.
void RegisterManagerClasses()
{
    KEEP(BaseBehaviourManager);
    KEEP(Behaviour);
    KEEP(BehaviourManager);
    KEEP(FixedBehaviourManager);
    KEEP(DelayedCallManager);
    KEEP(LateBehaviourManager);
    KEEP(MasterServerInterface);
    KEEP(MonoBehaviour);
    KEEP(MonoManager);
    KEEP(MonoScript);
    KEEP(ScriptMapper);
    KEEP(TagManager);
    // From here on the classes are tied in just like those above but leave no trace in the
    // console: the absence of a line for GameObject does not mean that the class was dropped.
    KEEP_QUIETLY(GameObject);
    KEEP_QUIETLY(Component);
    KEEP_QUIETLY(GameManager);
    KEEP_QUIETLY(GlobalGameManager);
    KEEP_QUIETLY(LevelGameManager);
    KEEP_QUIETLY(NamedObject);
    KEEP_QUIETLY(NotificationManager);
    KEEP_QUIETLY(UpdateManager);
    KEEP_QUIETLY(TimeManager);
    KEEP_QUIETLY(InputManager);
    KEEP_QUIETLY(ResourceManager);
}

// Prints 17 lines; the two joints at the end are kept without one.
void RegisterDynamicsClasses()
{
    KEEP(CharacterController);
    KEEP(CharacterJoint);
    KEEP(BoxCollider);
    KEEP(CapsuleCollider);
    KEEP(Collider);
    KEEP(ConstantForce);
    KEEP(FixedJoint);
    KEEP(HingeJoint);
    KEEP(Joint);
    KEEP(MeshCollider);
    KEEP(RaycastCollider);
    KEEP(Rigidbody);
    KEEP(PhysicMaterial);
    KEEP(PhysicsManager);
    KEEP(SphereCollider);
    KEEP(WheelCollider);
    KEEP(WorldParticleCollider);
    KEEP_QUIETLY(SpringJoint);
    KEEP_QUIETLY(ConfigurableJoint);
}

// The largest group, with 37 printed classes and four quiet ones.
void RegisterRenderingClasses()
{
    KEEP(Filter);
    KEEP(CGProgram);
    KEEP(Camera);
    KEEP(Cubemap);
    KEEP(Flare);
    KEEP(FlareLayer);
    KEEP(Font);
    KEEP(Halo);
    KEEP(HaloLayer);
    KEEP(HaloManager);
    KEEP(LensFlare);
    KEEP(Light);
    KEEP(LineRenderer);
    KEEP(Mesh);
    KEEP(MeshFilter);
    KEEP(MeshRenderer);
    KEEP(Projector);
    KEEP(PlayerSettings);
    KEEP(QualitySettings);
    KEEP(RenderLayer);
    KEEP(RenderManager);
    KEEP(RenderSettings);
    KEEP(RenderTexture);
    KEEP(Renderer);
    KEEP(Shader);
    KEEP(SkinnedMeshRenderer);
    KEEP(Skybox);
    KEEP(TextAsset);
    KEEP(TextMesh);
    KEEP(Texture);
    KEEP(Texture2D);
    KEEP(Texture3D);
    KEEP(TextureRect);
    KEEP(TrailRenderer);
    // RegisterParticleClasses names these three again. A second reference to a hook changes
    // nothing in the link, but each of the three prints its line twice in a full run, which gives
    // 86 lines for 83 different printed classes.
    KEEP(EllipsoidParticleEmitter);
    KEEP(MeshParticleEmitter);
    KEEP(ParticleRenderer);
    KEEP_QUIETLY(Transform);
    KEEP_QUIETLY(Material);
    KEEP_QUIETLY(Scene);
    KEEP_QUIETLY(LightmapSettings);
}

void RegisterAuxClasses()
{
    KEEP(BuildSettings);
    KEEP(EditorExtension);
    KEEP(Pipeline);
    KEEP(PipelineManager);
    // The one class of this group that gets no console line.
    KEEP_QUIETLY(AssetBundle);
}

// Names all five particle classes, so its console lines are complete even when it is called
// without the rendering group, which prints three of them as well.
void RegisterParticleClasses()
{
    KEEP(EllipsoidParticleEmitter);
    KEEP(MeshParticleEmitter);
    KEEP(ParticleAnimator);
    KEEP(ParticleEmitter);
    KEEP(ParticleRenderer);
}

void RegisterGUIClasses()
{
    KEEP(GUIElement);
    KEEP(GUILayer);
    KEEP(GUIText);
    KEEP(GUITexture);
}

// Fixes the order of the console output, animation first and GUI last. As the hooks are empty, the
// order decides nothing else. The groups print 3, 4, 12, 17, 37, 4, 5 and 4 lines in turn.
void CallClassKeepAliveFunctions()
{
    RegisterAnimationClasses();
    RegisterAudioClasses();
    RegisterManagerClasses();
    RegisterDynamicsClasses();
    RegisterRenderingClasses();
    RegisterAuxClasses();
    RegisterParticleClasses();
    RegisterGUIClasses();
}
