// The binder: curve identities resolved to transforms, fields and material properties of a
// small hierarchy, what cannot be bound dropped and the rest renumbered, the topmost animated
// transforms, material slots of a renderer with two materials (shared ones instanced once, slots
// beyond the renderer's written privately), and targets that are destroyed.
#include "External/varnix/Library/properties.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/MeshRenderer.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Animation/Support/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

// Checks curve binding from two sides. Some tests call the binder directly with hand-made curve
// identities and inspect the records it returns; others play a clip on an Animation and step it,
// so that binding happens on the way to a sample. Both work on the hierarchy that SetUp builds
// afresh, with paths relative to m_Body: "Arm/Hand" is a grandchild and "" the body itself. The
// tests that count materials compare LiveMaterials before and after the steps, which shows whether
// an instance was made once or repeatedly.
class AnimationBinding : public AnimationTest
{
protected:
    // Body with Arm (and Arm/Hand) and Leg below it; Leg carries a renderer with two materials.
    void SetUp() override
    {
        AnimationTest::SetUp();
        m_Body = &NewTransform("Body");
        m_Arm = &NewTransform("Arm", m_Body);
        m_Hand = &NewTransform("Hand", m_Arm);
        m_Leg = &NewTransform("Leg", m_Body);
        m_Renderer = static_cast<MeshRenderer*>(&AddComponentOf(*m_Leg, ClassID(MeshRenderer)));
        m_Skin = NewMaterial("Skin");
        m_Cloth = NewMaterial("Cloth");
        // The slots are created before they are filled. Two slots make 0 and 1 the valid indices,
        // so the "[5]" and "[7]" attributes used further down lie beyond this renderer.
        m_Renderer->SetMaterialCount(2);
        m_Renderer->SetMaterial(m_Skin, 0);
        m_Renderer->SetMaterial(m_Cloth, 1);
    }

    // The new material is also entered at the front of m_Objects. A test that destroys one itself
    // has to take that entry out first, or the list keeps a pointer to a dead object.
    Halvo::Material* NewMaterial(const std::string& name)
    {
        Halvo::Material* material = static_cast<Halvo::Material*>(Object::Produce(ClassID(Material)));
        material->Reset();
        material->SetName(name);
        m_Objects.insert(m_Objects.begin(), material);
        return material;
    }
    // Counts the whole process's Material objects, not just this fixture's, so the number means
    // something only as a difference between two calls.
    static int LiveMaterials()
    {
        std::vector<Object*> materials;
        Object::FindObjectsOfType(ClassID(Material), &materials);
        return int(materials.size());
    }
    static CurveID Position(const char* path) { return CurveID(path, ClassID(Transform), "m_LocalPosition", nullptr); }
    // The path names the game object and the class is Material, although a material is no
    // component of the leg: the curve reaches it through the leg's renderer.
    static CurveID OfMaterial(const char* attribute) { return CurveID("Leg", ClassID(Material), attribute, nullptr); }

    Transform* m_Body = nullptr;
    Transform* m_Arm = nullptr;
    Transform* m_Hand = nullptr;
    Transform* m_Leg = nullptr;
    MeshRenderer* m_Renderer = nullptr;
    // These keep pointing at the shared originals. Once a material curve has been sampled, the
    // renderer's slot holds an instance instead, and the two can be compared.
    Halvo::Material* m_Skin = nullptr;
    Halvo::Material* m_Cloth = nullptr;
};

TEST_F(AnimationBinding, WhatCannotBeBoundLeavesAndTheRestIsRenumbered)
{
    CurveIDLookup lookup;
    // The values are curve indices 0 to 4. Entries 1 and 3 cannot be bound, so 0, 2 and 4 close up
    // to 0, 1 and 2, which keeps each index usable as a position in the bound curves.
    lookup[CurveID("Arm/Hand", ClassID(Transform), "m_LocalRotation", nullptr)] = 0;
    lookup[Position("Ghost")] = 1;
    lookup[Position("Arm")] = 2;
    lookup[CurveID("Leg", ClassID(Light), "m_Intensity", nullptr)] = 3;
    lookup[Position("")] = 4;
    BoundCurves curves;
    BoundMaterials materials;
    AffectedRootTransforms roots;
    // Starts with all bits set, so the exact comparisons below hold only if BindCurves replaces
    // the mask and does not merely add bits to it.
    int mask = -1;
    GetAnimationBinder().BindCurves(lookup, *m_Body, curves, materials, roots, mask);

    // The missing child and the light the leg does not have are gone; the rest keep their order.
    ASSERT_EQ(lookup.size(), 3u);
    EXPECT_EQ(lookup.at(CurveID("Arm/Hand", ClassID(Transform), "m_LocalRotation", nullptr)), 0);
    EXPECT_EQ(lookup.at(Position("Arm")), 1);
    EXPECT_EQ(lookup.at(Position("")), 2);
    ASSERT_EQ(curves.size(), 3u);
    EXPECT_EQ(curves[0].targetObject, m_Hand);
    EXPECT_EQ(curves[0].targetType, kBindTransformRotation);
    // Compares addresses, not values: the record must point at the rotation stored inside the
    // transform, so that a sample can write straight to it.
    EXPECT_EQ(curves[0].targetPtr, &m_Hand->GetLocalRotation());
    EXPECT_EQ(curves[1].targetObject, m_Arm);
    EXPECT_EQ(curves[1].targetType, kBindTransformPosition);
    EXPECT_EQ(curves[2].targetObject, m_Body);
    // The body is animated itself, so it is the only root.
    EXPECT_EQ(roots, (AffectedRootTransforms{m_Body}));
    // One mask covers all the bound curves: the hand gives the rotation bit, the arm and the body
    // the position bit.
    EXPECT_EQ(mask, Transform::kPositionChanged | Transform::kRotationChanged);

    // With a parent and its child animated, only the parent is a root.
    lookup = {{Position("Arm"), 0}, {CurveID("Arm/Hand", ClassID(Transform), "m_LocalScale", nullptr), 1}, {Position("Leg"), 2}};
    // The containers still hold the previous result, so this call also shows that they are
    // refilled and not appended to. The body is no longer animated, which leaves its two children
    // as separate roots, and the rotation bit must be gone.
    GetAnimationBinder().BindCurves(lookup, *m_Body, curves, materials, roots, mask);
    EXPECT_EQ(roots, (AffectedRootTransforms{m_Arm, m_Leg}));
    EXPECT_EQ(mask, Transform::kPositionChanged | Transform::kScaleChanged);

    // Nothing bound: no curves, no roots.
    lookup = {{Position("Ghost"), 0}};
    GetAnimationBinder().BindCurves(lookup, *m_Body, curves, materials, roots, mask);
    EXPECT_TRUE(lookup.empty());
    EXPECT_TRUE(curves.empty());
    EXPECT_TRUE(roots.empty());
}

TEST_F(AnimationBinding, FieldsBindThroughTheClassDescriptionWhenTheyAreFloatsOrBools)
{
    Light& light = static_cast<Light&>(AddComponentOf(*m_Arm, ClassID(Light)));
    // A dot steps into a nested structure, as in "m_Shadows.m_Strength". The structure "m_Shadows"
    // is no target by itself, and an unknown name is refused at the top level as well as inside a
    // structure.
    const struct
    {
        const char* attribute;
        int kind;
    } cases[] = {
        {"m_Intensity", kBindFloat},
        {"m_Attenuate", kBindFloatToBool},
        {"m_Shadows.m_Strength", kBindFloat},
        {"m_Color.g", kBindFloat},
        {"m_Type", kUnbound},
        {"m_Shadows", kUnbound},
        {"m_Nothing", kUnbound},
        {"m_Shadows.m_Nothing", kUnbound},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        BoundCurve bound;
        EXPECT_EQ(GetAnimationBinder().BindCurve(CurveID("Arm", ClassID(Light), c.attribute, nullptr), bound, *m_Body), c.kind != kUnbound);
        // Checked for the refused attributes too: after a failed bind the record has to read as
        // unbound.
        EXPECT_EQ(bound.targetType, c.kind);
        if (c.kind != kUnbound)
        {
            EXPECT_EQ(bound.targetObject, &light);
        }
    }
    BoundCurve intensity;
    // Has to be an ASSERT, because the write that follows goes through targetPtr. Reading the
    // value back from the light shows that the pointer leads to the live field and not to a copy.
    ASSERT_TRUE(GetAnimationBinder().BindCurve(CurveID("Arm", ClassID(Light), "m_Intensity", nullptr), intensity, *m_Body));
    *static_cast<float*>(intensity.targetPtr) = 0.75f;
    EXPECT_EQ(light.GetIntensity(), 0.75f);
    // One-off binding makes no material records: material curves never bind there.
    BoundCurve color;
    EXPECT_FALSE(GetAnimationBinder().BindCurve(OfMaterial("_Color.r"), color, *m_Body));
}

TEST_F(AnimationBinding, MaterialAttributesNameASlotAPropertyAndAComponent)
{
    // An attribute is an optional "[slot]." prefix, a property name and an optional component.
    // Without a prefix the slot is 0. Colour letters r, g, b, a and vector letters such as z count
    // from 0, while a texture's scale takes components 0 and 1 and its offset 2 and 3. So
    // "[1]._MainTex.scale.y" gives slot 1, _MainTex, component 1. An unknown letter or a prefix
    // without its dot is refused.
    const struct
    {
        const char* attribute;
        bool binds;
        int slot;
        int kind;
        const char* property;
        int component;
    } cases[] = {
        {"_Color.a", true, 0, kBindMaterialColor, "_Color", 3},
        {"[1]._Color.r", true, 1, kBindMaterialColor, "_Color", 0},
        {"_Color.g", true, 0, kBindMaterialColor, "_Color", 1},
        {"_Tint.z", true, 0, kBindMaterialColor, "_Tint", 2},
        {"_MainTex.offset.y", true, 0, kBindMaterialScaleAndOffset, "_MainTex", 3},
        {"_MainTex.offset.x", true, 0, kBindMaterialScaleAndOffset, "_MainTex", 2},
        {"_MainTex.scale.x", true, 0, kBindMaterialScaleAndOffset, "_MainTex", 0},
        {"[1]._MainTex.scale.y", true, 1, kBindMaterialScaleAndOffset, "_MainTex", 1},
        {"_MainTex.rotation", true, 0, kBindMaterialTextureRotation, "_MainTex", 0},
        {"_Shininess", true, 0, kBindMaterialFloat, "_Shininess", 0},
        {"[7]._Shininess", true, 7, kBindMaterialFloat, "_Shininess", 0},
        {"_Color.q", false, 0, kUnbound, "", 0},
        {"[1]_Color", false, 0, kUnbound, "", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        void* address = nullptr;
        int word = 0;
        const void* instance = nullptr;
        // For materials the outputs are used differently than for fields: the address carries the
        // slot number, and the word packs kind, property index and component together.
        EXPECT_EQ(GetAnimationBinder().CalculateTargetPtr(ClassID(Material), m_Renderer, c.attribute, address, word, instance), c.binds);
        if (!c.binds)
        {
            EXPECT_EQ(word, kUnbound);
            // There is nothing to unpack from an unbound word, so the checks below are skipped.
            continue;
        }
        // Slot 7 passes here although the renderer has two materials: the slot is not checked
        // against the renderer at this stage.
        EXPECT_EQ(int(intptr_t(address)), c.slot);
        EXPECT_EQ(GetBoundKind(word), c.kind);
        // Properties are compared by the index of their name, so building the same name again must
        // yield the same index.
        EXPECT_EQ(GetBoundPropertyIndex(word), Varnix::FastPropertyName(c.property).index);
        EXPECT_EQ(GetBoundComponent(word), c.component);
    }
}

TEST_F(AnimationBinding, CurvesOnOneSlotShareItsRecordAndASharedMaterialIsInstancedOnceIntoItsSlot)
{
    Animation& animation = AddAnimation(*m_Body);
    AnimationClip& clip = NewClip("blush");
    AddFloat(clip, "Leg", ClassID(Material), "_Color.r", 0.0f, 1.0f, 1.0f);
    AddFloat(clip, "Leg", ClassID(Material), "_Color.a", 1.0f, 0.0f, 1.0f);
    AddFloat(clip, "Leg", ClassID(Material), "[1]._Color.b", 0.0f, 2.0f, 1.0f);
    SetClips(animation, {&clip});
    animation.Play("blush", Animation::kPlayStopLayer);
    // Taken after Play and before the first step, so the copies made while sampling show up as the
    // difference.
    const int before = LiveMaterials();
    // Two samples on purpose: the first has to create the instances, the second has to find and
    // reuse them.
    StepTo(animation, 0.25);
    StepTo(animation, 0.5);

    // One record per slot: the "[1]" curve sorts first.
    ASSERT_EQ(animation.GetBoundMaterials().size(), 2u);
    // '[' comes before '_' in character order, so slot 1 gets the first record although its curve
    // was added last.
    EXPECT_EQ(animation.GetBoundMaterials()[0].materialIndex, 1);
    EXPECT_EQ(animation.GetBoundMaterials()[1].materialIndex, 0);
    EXPECT_EQ(LiveMaterials(), before + 2) << "one copy per slot, whatever the number of samples";
    Halvo::Material* skin = m_Renderer->GetMaterial(0);
    Halvo::Material* cloth = m_Renderer->GetMaterial(1);
    ASSERT_NE(skin, m_Skin);
    ASSERT_NE(cloth, m_Cloth);
    EXPECT_EQ(skin->GetName(), "Skin (Instance)");
    EXPECT_EQ(skin->GetOwner(), m_Renderer->GetInstanceID());
    // Halfway through the clip r has risen from 0 to 0.5 and a has fallen from 1 to 0.5, both in
    // one colour, so neither curve may overwrite the other's component. In the other slot b runs
    // from 0 to 2 and stands at 1.
    const ColorRGBAf color = skin->GetColor(Varnix::FastPropertyName("_Color"));
    EXPECT_FLOAT_EQ(color.r, 0.5f);
    EXPECT_FLOAT_EQ(color.a, 0.5f);
    EXPECT_FLOAT_EQ(cloth->GetColor(Varnix::FastPropertyName("_Color")).b, 1.0f);
    // The shared materials themselves are left as they were.
    EXPECT_NE(m_Skin->GetColor(Varnix::FastPropertyName("_Color")).r, 0.5f);
}

TEST_F(AnimationBinding, ASlotBeyondTheRenderersMaterialsWritesOnePrivateDefaultInstance)
{
    // The built-in resources hold the default material, whose copy the private instance is.
    PathNamePersistentManager persistent(0, 2);
    Halvo::Material* builtin = NewMaterial("Default-Diffuse");
    // The persistent manager above is a local object, so this registration is good for this test
    // alone and is made again on each run.
    persistent.MakeObjectPersistentAtFileID(builtin->GetInstanceID(), 10302, kResourcePath);
    if (GetBuiltinResourceManager().GetResources().count("Default-Diffuse.mat") == 0)
        GetBuiltinResourceManager().RegisterResource(10302, "Default-Diffuse.mat", "Material");

    Animation& animation = AddAnimation(*m_Body);
    AnimationClip& clip = NewClip("hidden");
    AddFloat(clip, "Leg", ClassID(Material), "[5]._Color.g", 0.0f, 1.0f, 1.0f);
    SetClips(animation, {&clip});
    animation.Play("hidden", Animation::kPlayStopLayer);
    // The built-in material already exists at this point, so a rise of one can only be the private
    // instance.
    const int before = LiveMaterials();
    for (double time : {0.25, 0.5, 0.75})
        StepTo(animation, time);
    EXPECT_EQ(LiveMaterials(), before + 1) << "made once, not at every sample";
    ASSERT_EQ(animation.GetBoundMaterials().size(), 1u);
    Halvo::Material* instance = animation.GetBoundMaterials()[0].privateInstance;
    ASSERT_NE(instance, nullptr);
    // The value of the last of the three steps: g runs from 0 to 1 over a second and stands at
    // 0.75.
    EXPECT_FLOAT_EQ(instance->GetColor(Varnix::FastPropertyName("_Color")).g, 0.75f);
    // Nothing visible changes.
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 2);
    EXPECT_EQ(static_cast<Halvo::Material*>(m_Renderer->GetMaterial(0)), m_Skin);
    EXPECT_EQ(static_cast<Halvo::Material*>(m_Renderer->GetMaterial(1)), m_Cloth);
    // The instance goes with the bindings.
    animation.CleanupBoundCurves();
    // The count falls back because the private instance is destroyed with the bindings; the
    // pointer read above must not be used from here on.
    EXPECT_EQ(LiveMaterials(), before);
    // The entry leaves the list before the object is destroyed, and both happen while the local
    // persistent manager still exists.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), builtin));
    DestroyObject(builtin);
}

TEST_F(AnimationBinding, ADestroyedTargetIsLeftOutOfTheNextSample)
{
    Animation& animation = AddAnimation(*m_Body);
    AnimationClip& clip = NewClip("wave");
    AddMove(clip, "Arm", Vector3f::zero, Vector3f(1, 0, 0), 1.0f);
    AddMove(clip, "Leg", Vector3f::zero, Vector3f(0, 1, 0), 1.0f);
    AddFloat(clip, "Leg", ClassID(Material), "_Color.r", 0.0f, 1.0f, 1.0f);
    SetClips(animation, {&clip});
    animation.Play("wave", Animation::kPlayStopLayer);
    StepTo(animation, 0.5);
    // Two curves aim at the leg's object, its position and its material colour, and one at the
    // arm. The counts below depend on that split.
    ASSERT_EQ(animation.GetBoundCurves().size(), 3u);

    // The leg's game object goes, renderer and all.
    Halvo::GameObject& leg = m_Leg->GetGameObject();
    // Both pointers would dangle after the destruction, so they are cleared first; the game object
    // was fetched through m_Leg before that.
    m_Leg = nullptr;
    m_Renderer = nullptr;
    DestroyObject(&leg);
    // Losing one target drops the whole set, the arm's curve included, and marks the component for
    // binding again instead of patching the list.
    EXPECT_TRUE(animation.GetBoundCurves().empty());
    EXPECT_TRUE(animation.GetBoundMaterials().empty());
    EXPECT_NE(animation.GetDirtyMask() & Animation::kRebindDirtyMask, 0);
    StepTo(animation, 0.75);
    // The step binds afresh: the path "Leg" leads nowhere now, so its two curves stay out while
    // the arm's remains.
    ASSERT_EQ(animation.GetBoundCurves().size(), 1u);
    EXPECT_EQ(animation.GetBoundCurves()[0].targetObject, m_Arm);
    // The arm is at 0.75 and not back at the start, so binding again leaves the time of the
    // playing state alone.
    EXPECT_TRUE(NearVector(m_Arm->GetLocalPosition(), Vector3f(0.75f, 0, 0)));
}
