/*
 * Turns curve identities into writable places in three steps: the path gives a transform, the
 * class gives an object on it, and the attribute gives an address and a kind word. A whole clip
 * goes through BindCurves, which also drops what cannot be bound, renumbers the rest and collects
 * material records and topmost transforms; a single curve goes through BindCurve. Both lean on
 * CalculateTargetPtr, which uses type descriptions cached in one shared binder and asks the
 * installed hooks for script fields. Material curves bind to a record, whose material is fetched
 * later through GetInstantiatedMaterial.
 */
#include "Runtime/Animation/AnimationBinder.h"

#include "Runtime/BaseClasses/Transform.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Utilities/LayerHook.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
// With these defaults a script curve fails in the ordinary way: no component is found, so the
// target is null and the curve is not bound. The callers need no test for absent hooks.
Halvo::Component* FindNoScriptComponent(Halvo::GameObject&, Object*)
{
    return nullptr;
}

void* NoScriptFieldAddress(Halvo::Component&, const char*, int)
{
    return nullptr;
}

const void* NoScriptInstance(Halvo::Component&)
{
    return nullptr;
}

const AnimationScriptHooks kNoScripts = {&FindNoScriptComponent, &NoScriptFieldAddress, &NoScriptInstance};
LayerHook<AnimationScriptHooks> gAnimationScriptHooks(kNoScripts);
AnimationBinder* gAnimationBinder = nullptr;

// Descriptions are made with the scene links left out: only the fields' places matter.
const int kBinderTypeTreeFlags = kSkipSceneLinks;
// The property name index has twenty bits of the kind word.
const int kMaxBoundPropertyIndex = 0xFFFFF;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Kind 7, property index 5 and component 3 give 7 | 0x50 | 0x30000000 = 0x30000057. The shifts are
// unsigned so that a component reaching the top bit does not overflow a signed int.
int PackMaterialKind(int kind, int propertyIndex, int component)
{
    return int(unsigned(kind) | (unsigned(propertyIndex) << 4) | (unsigned(component) << 28));
}

// Kind, property and component of a material attribute: "_Glossiness", "_Color.a",
// "[1]._Color.r", "_MainTex.offset.y", "_MainTex.rotation". False for anything else.
bool ParseMaterialAttribute(const char* attribute, int& slot, int& word)
{
    // The slot is written even when the parse fails, the word only on success. Without a leading
    // bracket the slot is 0.
    slot = 0;
    if (attribute[0] == '[')
    {
        const char* dot = std::strchr(attribute, '.');
        if (dot == nullptr)
            return false;
        // For "[1]._Color.r" the text converted is "1]", and the attribute then moves on to
        // "_Color.r", so the rest is parsed alike with or without a slot.
        slot = StringToInt(std::string(attribute + 1, dot));
        attribute = dot + 1;
    }
    // Splits at the first dot after the slot part: "_MainTex.offset.y" gives the property
    // "_MainTex" and the suffix "offset.y". Without a dot the kind stays a plain float.
    const char* dot = std::strchr(attribute, '.');
    const std::string property = dot != nullptr ? std::string(attribute, dot) : std::string(attribute);
    int kind = kBindMaterialFloat;
    int component = 0;
    if (dot != nullptr)
    {
        // The suffix's first letter picks the kind; for scale and offset the last letter picks the
        // axis. "offset.y" starts with o and ends with y, so it is component 3: scale takes 0 and
        // 1, offset 2 and 3. A dot with nothing after it reads the terminator and is refused.
        const char first = dot[1];
        const char last = attribute[std::strlen(attribute) - 1];
        switch (first)
        {
        case 'r':
            // "r" alone is red; a longer word starting with r is the texture's rotation.
            kind = dot[2] == '\0' ? kBindMaterialColor : kBindMaterialTextureRotation;
            break;
        case 'x': kind = kBindMaterialColor; component = 0; break;
        case 'g':
        case 'y': kind = kBindMaterialColor; component = 1; break;
        case 'b':
        case 'z': kind = kBindMaterialColor; component = 2; break;
        case 'a':
        case 'w': kind = kBindMaterialColor; component = 3; break;
        case 's': kind = kBindMaterialScaleAndOffset; component = last == 'x' ? 0 : 1; break;
        case 'o': kind = kBindMaterialScaleAndOffset; component = last == 'x' ? 2 : 3; break;
        default: return false;
        }
    }
    const Varnix::FastPropertyName name(property.c_str());
    // A larger index would spill past bit 23 of the word and read back as another property.
    if (!name.IsValid() || name.index > kMaxBoundPropertyIndex)
        return false;
    word = PackMaterialKind(kind, name.index, component);
    return true;
}

// The component a curve of the ID writes on the transform's game object.
Object* FindTargetObject(Transform& transform, const CurveID& id, bool anyScript)
{
    // BindCurves passes false for anyScript, BindCurve true. With true a material curve finds no
    // target, since a one-off sample has no material records, and a script curve takes what the
    // class query returns without looking at id.script.
    Halvo::GameObject* gameObject = transform.GetGameObjectPtr();
    if (gameObject == nullptr)
        return nullptr;
    if (id.classID == ClassID(Transform))
        return &transform;
    // A material is reached through its renderer, so the target of a material curve is the
    // Renderer. BindCurves relies on this when it casts the target.
    if (id.classID == ClassID(Material))
        return anyScript ? nullptr : gameObject->QueryComponentImplementation(ClassID(Renderer));
    if (id.classID == ClassID(MonoBehaviour) && !anyScript)
    {
        if (id.script == nullptr)
            return nullptr;
        return gAnimationScriptHooks->findScriptComponent(*gameObject, id.script);
    }
    return gameObject->QueryComponentImplementation(id.classID);
}

// Needs the list sorted by address, which BindCurves does before the walk. Duplicates, as from a
// transform with both position and rotation curves, do not disturb the search.
bool IsMarked(const std::vector<Transform*>& marked, Transform* transform)
{
    return std::binary_search(marked.begin(), marked.end(), transform);
}

// The topmost marked transforms, in hierarchy order: below a marked transform nothing is visited.
void CalculateTransformRoots(Transform& transform, const std::vector<Transform*>& marked, AffectedRootTransforms& roots)
{
    // If a transform and its child are both marked, the walk stops at the parent and the child is
    // not added.
    if (IsMarked(marked, &transform))
    {
        roots.push_back(&transform);
        return;
    }
    for (int i = 0; i < transform.GetChildrenCount(); ++i)
    {
        if (Transform* child = transform.GetChild(i))
            CalculateTransformRoots(*child, marked, roots);
    }
}
} // namespace

// Compares the text, not the string addresses, so equal names from different buffers make one key.
// The strings must not be null and must stay unchanged while a map holds the ID.
bool CurveID::operator<(const CurveID& other) const
{
    if (classID != other.classID)
        return classID < other.classID;
    if (const int byPath = std::strcmp(path, other.path))
        return byPath < 0;
    if (const int byAttribute = std::strcmp(attribute, other.attribute))
        return byAttribute < 0;
    // std::less orders pointers to unrelated objects consistently, which the plain operator does
    // not promise and the map needs.
    return std::less<const Object*>()(script, other.script);
}

void SetAnimationScriptHooks(const AnimationScriptHooks* hooks)
{
    gAnimationScriptHooks.Install(hooks);
}

const AnimationScriptHooks& GetAnimationScriptHooks()
{
    return gAnimationScriptHooks.Get();
}

AnimationBinder::AnimationBinder() = default;
AnimationBinder::~AnimationBinder() = default;

// Made at the first call. After ReleaseAnimationBinder the next call makes a new binder with an
// empty cache, so a reference must not be kept across the release.
AnimationBinder& GetAnimationBinder()
{
    if (gAnimationBinder == nullptr)
        gAnimationBinder = new AnimationBinder();
    return *gAnimationBinder;
}

void ReleaseAnimationBinder()
{
    delete gAnimationBinder;
    gAnimationBinder = nullptr;
}

Transform* FindAnimatedTransform(Transform& root, const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return &root;
    return FindRelativeTransformWithPath(root, path);
}

// For a script the result points at the caller's scratch and lasts only as long as that does.
// Otherwise it points into the cache and stays valid until the binder is destroyed.
const TypeTree* AnimationBinder::GetTypeTree(int classID, Object& object, TypeTree& scratch)
{
    if (classID == ClassID(MonoBehaviour))
    {
        // A script's fields depend on its class: described afresh each time.
        GenerateTypeTree(object, scratch, kBinderTypeTreeFlags);
        return &scratch;
    }
    // Kept by the object's own class: a subclass lays out fields of its own.
    std::unique_ptr<TypeTree>& cached = m_TypeTrees[object.GetClassID()];
    if (cached == nullptr)
    {
        cached.reset(new TypeTree());
        GenerateTypeTree(object, *cached, kBinderTypeTreeFlags);
    }
    return cached.get();
}

// The outputs are reset first and every failure leaves them so: null address, kUnbound, null
// instance. The casts below are unchecked, so the target must really be of the kind that classID
// names.
bool AnimationBinder::CalculateTargetPtr(int classID, Object* target, const char* attribute, void*& address, int& kind,
    const void*& scriptInstance)
{
    address = nullptr;
    kind = kUnbound;
    scriptInstance = nullptr;
    if (target == nullptr || attribute == nullptr)
        return false;

    if (classID == ClassID(Transform))
    {
        Transform& transform = *static_cast<Transform*>(target);
        if (std::strcmp(attribute, "m_LocalPosition") == 0)
        {
            // The const is cast away so that the stored value can be written in place. Such a
            // write runs no setter; the mask gathered in BindCurves tells which parts are
            // animated.
            address = const_cast<Vector3f*>(&transform.GetLocalPosition());
            kind = kBindTransformPosition;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalScale") == 0)
        {
            address = const_cast<Vector3f*>(&transform.GetLocalScale());
            kind = kBindTransformScale;
            return true;
        }
        if (std::strcmp(attribute, "m_LocalRotation") == 0)
        {
            address = const_cast<Quaternionf*>(&transform.GetLocalRotation());
            kind = kBindTransformRotation;
            return true;
        }
    }
    else if (classID == ClassID(Material))
    {
        int slot = 0;
        int word = 0;
        if (!ParseMaterialAttribute(attribute, slot, word))
            return false;
        // This is a slot number carried in a pointer and must not be dereferenced. Slot 0 yields a
        // null address although the call succeeds, so callers must go by the return value.
        address = reinterpret_cast<void*>(intptr_t(slot));
        kind = word;
        return true;
    }

    TypeTree scratch;
    const TypeTree* tree = GetTypeTree(classID, *target, scratch);
    const TypeTree* field = FindAttributeInTypeTree(*tree, attribute);
    if (field == nullptr)
        return false;
    // A field of another type, such as an integer or a whole structure, ends here as unbound.
    const int fieldKind = field->m_Type == "float" ? kBindFloat : field->m_Type == "bool" ? kBindFloatToBool : kUnbound;
    if (fieldKind == kUnbound)
        return false;
    if (field->m_ByteOffset != -1)
    {
        address = reinterpret_cast<char*>(target) + field->m_ByteOffset;
        kind = fieldKind;
        return true;
    }
    // A script's own fields live in its instance, outside the component: only those at the top of
    // the script bind.
    if (classID != ClassID(MonoBehaviour) || field->m_Father != tree)
        return false;
    Halvo::Component& behaviour = *static_cast<Halvo::Component*>(target);
    address = gAnimationScriptHooks->scriptFieldAddress(behaviour, attribute, fieldKind);
    if (address == nullptr)
        return false;
    scriptInstance = gAnimationScriptHooks->scriptInstance(behaviour);
    kind = fieldKind;
    return true;
}

void AnimationBinder::BindCurves(CurveIDLookup& lookup, Transform& root, BoundCurves& curves, BoundMaterials& materials,
    AffectedRootTransforms& roots, int& transformChangedMask)
{
    // The lookup's values index this array, so they must be distinct and below lookup.size(). The
    // material list is not cleared: records already in it are matched and reused.
    curves.resize(lookup.size());
    roots.clear();
    transformChangedMask = 0;
    std::vector<Transform*> marked;

    bool erased = false;
    for (CurveIDLookup::iterator it = lookup.begin(); it != lookup.end();)
    {
        const CurveID& id = it->first;
        BoundCurve& bound = curves[size_t(it->second)];
        // Resizing keeps old elements, so each entry is reset before use. If binding fails, the
        // kUnbound left here is the mark the compaction below looks for.
        bound = BoundCurve();
        Transform* transform = FindAnimatedTransform(root, id.path);
        Object* target = transform != nullptr ? FindTargetObject(*transform, id, false) : nullptr;
        void* address = nullptr;
        int kind = kUnbound;
        const void* scriptInstance = nullptr;
        if (target == nullptr || !CalculateTargetPtr(id.classID, target, id.attribute, address, kind, scriptInstance))
        {
            // The ID is a reference into the erased node and must not be read after this.
            it = lookup.erase(it);
            erased = true;
            continue;
        }
        if (id.classID == ClassID(Transform))
        {
            marked.push_back(transform);
            // Prefix tests, so an attribute that continues after one of these names sets the same
            // bit.
            if (StartsWith(id.attribute, "m_LocalRotation"))
                transformChangedMask |= Transform::kRotationChanged;
            if (StartsWith(id.attribute, "m_LocalPosition"))
                transformChangedMask |= Transform::kPositionChanged;
            if (StartsWith(id.attribute, "m_LocalScale"))
                transformChangedMask |= Transform::kScaleChanged;
        }
        bound.targetPtr = address;
        bound.targetType = kind;
        bound.targetObject = target;
        bound.scriptInstance = scriptInstance;
        // The material kinds are those numbered above kBindFloatToBool; a kind of another sort
        // added after it would be taken for a material here.
        if (GetBoundKind(kind) > kBindFloatToBool)
        {
            Renderer* renderer = static_cast<Renderer*>(target);
            const int slot = int(intptr_t(address));
            // Curves on one renderer and slot share a record: four curves for the channels of one
            // colour in slot 0 add a single entry.
            BoundMaterials::iterator record = std::find_if(materials.begin(), materials.end(),
                [&](const BoundMaterial& m) { return m.renderer == renderer && m.materialIndex == slot; });
            if (record == materials.end())
            {
                materials.push_back(BoundMaterial());
                materials.back().materialIndex = slot;
                materials.back().renderer = renderer;
                record = materials.end() - 1;
            }
            // An index stays right when a later push_back moves the records; a pointer would not.
            bound.targetPtr = reinterpret_cast<void*>(intptr_t(record - materials.begin()));
        }
        ++it;
    }

    if (erased)
    {
        // With nothing bound no transform was marked, so the roots are already empty and the mask
        // 0.
        if (lookup.empty())
        {
            curves.clear();
            return;
        }
        // Kept curves move down in index order; the lookup follows.
        std::vector<int> renumbered(curves.size(), -1);
        // If index 1 of four fails, 0, 2 and 3 become 0, 1 and 2. The write position never passes
        // the read position, so copying in place loses nothing.
        size_t kept = 0;
        for (size_t i = 0; i < curves.size(); ++i)
        {
            if (curves[i].targetType == kUnbound)
                continue;
            renumbered[i] = int(kept);
            curves[kept++] = curves[i];
        }
        curves.resize(kept);
        for (CurveIDLookup::value_type& entry : lookup)
            entry.second = renumbered[size_t(entry.second)];
    }

    std::sort(marked.begin(), marked.end());
    CalculateTransformRoots(root, marked, roots);
}

// Takes the same steps as BindCurves for one ID. On failure the result stays in its reset state.
bool AnimationBinder::BindCurve(const CurveID& id, BoundCurve& bound, Transform& root)
{
    bound = BoundCurve();
    Transform* transform = FindAnimatedTransform(root, id.path);
    Object* target = transform != nullptr ? FindTargetObject(*transform, id, true) : nullptr;
    void* address = nullptr;
    int kind = kUnbound;
    const void* scriptInstance = nullptr;
    if (target == nullptr || !CalculateTargetPtr(id.classID, target, id.attribute, address, kind, scriptInstance))
        return false;
    bound.targetPtr = address;
    bound.targetType = kind;
    bound.targetObject = target;
    bound.scriptInstance = scriptInstance;
    return true;
}

Halvo::Material* GetInstantiatedMaterial(BoundMaterial& record)
{
    Renderer* renderer = record.renderer;
    if (renderer == nullptr)
        return nullptr;
    if (record.materialIndex >= 0 && record.materialIndex < renderer->GetMaterialCount())
    {
        Halvo::Material* shared = renderer->GetMaterial(record.materialIndex);
        Halvo::Material* own = Halvo::Material::GetInstantiatedMaterial(shared, *renderer);
        // Putting the copy into the slot makes the renderer draw with the material that is being
        // written. Nothing is set when the slot's own material came back.
        if (own != nullptr && own != shared)
            renderer->SetMaterial(own, record.materialIndex);
        return own;
    }
    // A slot the renderer does not have: a private instance of the default material, made once
    // rather than at every sample.
    Halvo::Material* own = record.privateInstance;
    // A negative index comes here too. The instance is kept in the record, which therefore has to
    // be passed by reference.
    if (own == nullptr)
    {
        own = Halvo::Material::GetInstantiatedMaterial(nullptr, *renderer);
        record.privateInstance = own;
    }
    return own;
}

// Copies placed in renderer slots are left alone; only the private instances are destroyed. Bound
// material curves hold indices into this list, so they must not be used once it is cleared.
void ReleaseBoundMaterials(BoundMaterials& materials)
{
    for (BoundMaterial& record : materials)
    {
        if (Halvo::Material* own = record.privateInstance)
            DestroyObject(own);
    }
    materials.clear();
}
