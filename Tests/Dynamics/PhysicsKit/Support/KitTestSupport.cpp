#include "Tests/Dynamics/PhysicsKit/Support/KitTestSupport.h"

bool CapturingErrorStream::Contains(const std::string& text) const
{
    for (const KitReport& report : reports)
    {
        if (report.message.find(text) != std::string::npos)
            return true;
    }
    return false;
}

KitWorld::KitWorld(KitBackEndFactory* backEnd) : sdk(backEnd(errors)), scene(nullptr)
{
    sdk->SetParameter(kKitSkinWidth, kSkinWidth);
    KitSceneDesc desc;
    desc.gravity = Vector3f(0.0f, -9.81f, 0.0f);
    desc.timeStepMethod = kKitTimeStepVariable;
    desc.maxTimestep = 1.0f;
    scene = sdk->CreateScene(desc);
    const uint32_t flags[3] = {0, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch, kKitNotifyOnStartTouch | kKitNotifyOnEndTouch | kKitNotifyOnTouch};
    for (uint16_t i = 0; i < 3; ++i)
        for (uint16_t j = 0; j < 3; ++j)
            scene->SetActorGroupPairFlags(i, j, flags[i] | flags[j]);
}

KitWorld::~KitWorld() { delete sdk; }

KitShapeDesc BoxShape(const Vector3f& halfExtents, uint16_t group, uint16_t material)
{
    KitShapeDesc shape = KitShapeDesc::Box(halfExtents);
    shape.group = group;
    shape.materialIndex = material;
    return shape;
}

KitActor* KitWorld::AddStaticBox(const Vector3f& centre, const Vector3f& halfExtents, uint16_t group, uint16_t material)
{
    KitActorDesc desc;
    desc.globalPose.position = centre;
    desc.shapes.push_back(BoxShape(halfExtents, group, material));
    return scene->CreateActor(desc);
}

KitActor* KitWorld::AddBody(const KitShapeDesc& shape, const Vector3f& position, float mass)
{
    KitBodyDesc body;
    body.mass = mass;
    body.angularDamping = 0.0f;
    KitActorDesc desc;
    desc.body = &body;
    desc.globalPose.position = position;
    desc.shapes.push_back(shape);
    return scene->CreateActor(desc);
}

void KitWorld::Step(int count, float dt)
{
    for (int i = 0; i < count; ++i)
    {
        scene->Simulate(dt);
        scene->FetchResults(true);
    }
}
