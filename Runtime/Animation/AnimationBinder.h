#pragma once
// Turns the identity of a clip curve (a transform path below the animated object, a class, an
// attribute and, for script fields, a script) into a place the blend can write: a transform's
// local position, rotation or scale, a float or bool field found through the class's type
// description, or a property of a renderer's material. It also collects the topmost animated
// transforms, which hear of every sample, and the transform-changed bits.
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Serialize/TypeTree.h"

#include <map>
#include <memory>
#include <vector>

class Transform;
class Renderer;
namespace Halvo
{
class Material;
}

// What a clip curve names. The strings belong to the clip: an ID lives only while its lookup is
// being built and bound.
struct CurveID
{
    const char* path;
    int classID;
    const char* attribute;
    // The script asset of a script field's curve; null for every other class.
    Object* script;

    CurveID() : path(""), classID(0), attribute(""), script(nullptr) {}
    CurveID(const char* p, int c, const char* a, Object* s) : path(p), classID(c), attribute(a), script(s) {}

    // By class, then path, then attribute, then script.
    bool operator<(const CurveID& other) const;
};
typedef std::map<CurveID, int> CurveIDLookup;

// How a bound curve writes its value.
enum BoundCurveKind
{
    kUnbound = 0,
    kBindFloat = 1,
    kBindTransformRotation = 2,
    kBindTransformPosition = 3,
    kBindTransformScale = 4,
    kBindFloatToBool = 5,
    kBindMaterialFloat = 6,
    kBindMaterialColor = 7,
    kBindMaterialTextureRotation = 8,
    kBindMaterialScaleAndOffset = 9,
};

// The material kinds pack the kind (bits 0 to 3), the property name's index (bits 4 to 23) and a
// component (bits 28 to 31) into one word.
inline int GetBoundKind(int word) { return word & 0xF; }
inline int GetBoundPropertyIndex(int word) { return (word >> 4) & 0xFFFFF; }
inline int GetBoundComponent(int word) { return int(unsigned(word) >> 28); }

struct BoundCurve
{
    // The written value; for the material kinds the index of the component's material record.
    void* targetPtr;
    int targetType;
    // The states that contribute (the blend's own, 0 after binding).
    UInt32 targetStateMask;
    // The component written to: the transform, the component or script, or the renderer.
    Object* targetObject;
    // For a script field: the script instance its address points into. A behaviour that builds a
    // new instance leaves the old address behind, which is then never written.
    const void* scriptInstance;

    BoundCurve() : targetPtr(nullptr), targetType(kUnbound), targetStateMask(0), targetObject(nullptr), scriptInstance(nullptr) {}
};

// One animated material slot of a renderer. A slot beyond the renderer's materials writes into a
// private default-material instance, made once and destroyed with the record's bindings.
struct BoundMaterial
{
    int materialIndex;
    Renderer* renderer;
    PPtr<Halvo::Material> privateInstance;

    BoundMaterial() : materialIndex(0), renderer(nullptr) {}
};

typedef std::vector<BoundCurve> BoundCurves;
typedef std::vector<BoundMaterial> BoundMaterials;
typedef std::vector<Transform*> AffectedRootTransforms;

// What binding needs of scripts; the script host installs it. By default no curve binds to a
// script.
struct AnimationScriptHooks
{
    // The first script behaviour of the game object whose script class is the script's class or
    // derives from it; null when none.
    Halvo::Component* (*findScriptComponent)(Halvo::GameObject& gameObject, Object* script);
    // The address of a field of that name in the behaviour's script instance, when it is a float
    // (kind kBindFloat) or a bool (kBindFloatToBool); null otherwise.
    void* (*scriptFieldAddress)(Halvo::Component& behaviour, const char* field, int kind);
    // The script instance the field addresses point into; null without one.
    const void* (*scriptInstance)(Halvo::Component& behaviour);
};
// Null puts the default back.
void SetAnimationScriptHooks(const AnimationScriptHooks* hooks);
const AnimationScriptHooks& GetAnimationScriptHooks();

class AnimationBinder
{
public:
    AnimationBinder();
    ~AnimationBinder();
    AnimationBinder(const AnimationBinder&) = delete;
    AnimationBinder& operator=(const AnimationBinder&) = delete;

    // Binds every ID of the lookup below root. IDs that cannot be bound leave the lookup and the
    // rest are renumbered densely; the roots and the mask are those of the transform curves.
    void BindCurves(CurveIDLookup& lookup, Transform& root, BoundCurves& curves, BoundMaterials& materials,
        AffectedRootTransforms& roots, int& transformChangedMask);
    // Binds one ID for a one-off sample: no material slots, no roots.
    bool BindCurve(const CurveID& id, BoundCurve& bound, Transform& root);
    // Resolves one attribute on one object (for class 21, the renderer): address and kind, false
    // when it cannot be written.
    bool CalculateTargetPtr(int classID, Object* target, const char* attribute, void*& address, int& kind,
        const void*& scriptInstance);

private:
    // The class's description, generated once per class (scripts each time, into `scratch`).
    const TypeTree* GetTypeTree(int classID, Object& object, TypeTree& scratch);

    std::map<int, std::unique_ptr<TypeTree>> m_TypeTrees;
};

AnimationBinder& GetAnimationBinder();
// Frees the binder and its cached descriptions (shut-down).
void ReleaseAnimationBinder();

// The material a bound material record writes into: the renderer's own copy of its slot's
// material (put into the slot when it was shared), or the record's private default instance.
Halvo::Material* GetInstantiatedMaterial(BoundMaterial& record);
// Destroys the records' private instances.
void ReleaseBoundMaterials(BoundMaterials& materials);

// The transform a path names below the root; the root itself for an empty path.
Transform* FindAnimatedTransform(Transform& root, const char* path);
