// The scene's reports on the Bullet back end: the touching pairs and trigger overlaps the step's
// contact manifolds hold, compared with the last step's, and the reports they make. These are
// BulletScene's members, in a file of their own beside its step (BulletScene.cpp).
#include "Runtime/Dynamics/PhysicsKit/BulletScene.h"

#include "Runtime/Dynamics/PhysicsKit/BulletActor.h"
#include "Runtime/Dynamics/PhysicsKit/BulletJoint.h"

#include <algorithm>

// Turns the manifolds left by a library step into queued reports in three stages: collect,
// compare, deliver. CollectTouches reads manifolds into records keyed by the two actors' serials,
// lower first, and MergeTouches sorts and joins them. GatherContacts and GatherTriggers run once
// after the last sub-step, walk the new sorted list against m_Touching or m_Overlaps, queue what
// changed or went on, and then replace the stored list. Touches from earlier sub-steps wait in
// m_SubStepTouches until GatherContacts takes them in. DeliverReports later empties the queues
// into the listeners, so no listener is called while the lists are being compared.
void BulletScene::CollectTouches(float dt, std::vector<Gathered>& into)
{
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        BulletActor* a = static_cast<BulletActor*>(ActorOf(manifold->getBody0()));
        BulletActor* b = static_cast<BulletActor*>(ActorOf(manifold->getBody1()));
        if (a == nullptr || b == nullptr || manifold->getNumContacts() == 0)
            continue;
        // The lower serial goes first whichever way round the library holds the bodies, so a pair
        // has one key in every step: serials 9 and 4 give {4, 9}. Shapes, normal and friction
        // below must all follow the same swap.
        const bool swap = b->GetSerial() < a->GetSerial();
        KitActor* first = swap ? b : a;
        KitActor* second = swap ? a : b;
        if (PairEvents(*first, *second) == 0)
            continue;
        KitContactPair* pair = nullptr;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            // A manifold also keeps points whose surfaces are still apart. Only a distance of zero
            // or less counts as touching.
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > 0.0f)
                continue;
            // The record is made at the first touching point, so a manifold with none leaves no
            // record and starts no touch. The pointer into the vector holds because nothing more
            // is appended until the next manifold.
            if (pair == nullptr)
            {
                into.emplace_back();
                into.back().first = {first->GetSerial(), second->GetSerial()};
                pair = &into.back().second;
                pair->actors[0] = first;
                pair->actors[1] = second;
            }
            KitContactPoint contact;
            KitShape* shapeA = a->ShapeAt(point.m_index0, point.m_partId0);
            KitShape* shapeB = b->ShapeAt(point.m_index1, point.m_partId1);
            // The library's normal points from the second body towards the first.
            const float sign = swap ? -1.0f : 1.0f;
            const Vector3f normal = FromBullet(point.m_normalWorldOnB) * sign;
            contact.shapes[0] = swap ? shapeB : shapeA;
            contact.shapes[1] = swap ? shapeA : shapeB;
            contact.point = FromBullet((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            contact.normal = normal;
            // The sign is turned: a distance of -0.02 is given as a separation of 0.02, so the
            // value is never negative here.
            contact.separation = -point.getDistance();
            pair->points.push_back(contact);
            // The solver leaves impulses, and dividing by the sub-step's length makes them forces:
            // an impulse of 0.5 over 0.02 s is 25. A zero dt leaves both sums as they were.
            if (dt > 0.0f)
            {
                pair->sumNormalForce += normal * (point.m_appliedImpulse / dt);
                const btVector3 lateral = point.m_lateralFrictionDir1 * point.m_appliedImpulseLateral1 + point.m_lateralFrictionDir2 * point.m_appliedImpulseLateral2;
                pair->sumFrictionForce += FromBullet(lateral) * (sign / dt);
            }
        }
    }
}

// Joins records in place. For keys K, K, L the second K adds its points and forces to slot 0, L
// moves to slot 1, and the list is cut to two. Both walks in GatherContacts rely on the sorted,
// duplicate-free list this leaves.
void BulletScene::MergeTouches(std::vector<Gathered>& touches)
{
    // One record per pair of actors, in creation order; a pair's manifolds keep their order.
    std::stable_sort(touches.begin(), touches.end(), [](const Gathered& x, const Gathered& y) { return x.first < y.first; });
    size_t kept = 0;
    for (size_t i = 0; i < touches.size(); ++i)
    {
        // After the sort a key can't be less than the one before it, so "not greater" means equal.
        if (kept > 0 && !(touches[kept - 1].first < touches[i].first))
        {
            KitContactPair& into = touches[kept - 1].second;
            const KitContactPair& from = touches[i].second;
            into.points.insert(into.points.end(), from.points.begin(), from.points.end());
            into.sumNormalForce += from.sumNormalForce;
            into.sumFrictionForce += from.sumFrictionForce;
        }
        else
        {
            // While nothing has been joined yet the record is already in its slot, and moving it
            // onto itself could lose its points.
            if (kept != i)
                touches[kept] = std::move(touches[i]);
            ++kept;
        }
    }
    touches.resize(kept);
}

// The dt is one sub-step's length, and the gathered forces are those of the last sub-step, not an
// average over the whole simulated time.
void BulletScene::GatherContacts(float dt)
{
    // Without a listener, or for pairs whose groups ask for nothing, there is nothing to track:
    // a pair that starts to ask later is reported from its next touch.
    m_Gathered.clear();
    if (GetUserContactReport() == nullptr)
    {
        m_Touching.clear();
        m_SubStepTouches.clear();
        return;
    }
    CollectTouches(dt, m_Gathered);
    MergeTouches(m_Gathered);

    std::vector<std::pair<ContactKey, Touch>> now;
    now.reserve(m_Gathered.size());
    std::vector<std::pair<ContactKey, Touch>>::const_iterator previous = m_Touching.begin();
    std::vector<Gathered>::iterator current = m_Gathered.begin();
    // Both lists are sorted by the actors' creation order: walk them side by side.
    while (previous != m_Touching.end() || current != m_Gathered.end())
    {
        // With {1,2} and {3,4} before and {1,2} and {5,6} now, the first pair goes on touching,
        // {3,4} is taken from the old list alone and {5,6} from the new one alone. When neither
        // flag is set the keys are equal.
        const bool takePrevious = current == m_Gathered.end() || (previous != m_Touching.end() && previous->first < current->first);
        const bool takeCurrent = previous == m_Touching.end() || (current != m_Gathered.end() && current->first < previous->first);
        if (takePrevious)
        {
            // A pair left alone by the library (both asleep or still) still touches.
            const Touch& touch = previous->second;
            const bool resting = !static_cast<BulletActor*>(touch.actors[0])->IsAwake() && !static_cast<BulletActor*>(touch.actors[1])->IsAwake();
            // Carried over without a report, so the pair doesn't count as a new touch when one of
            // them wakes. Any other pair missing from the new list is dropped from it, even if
            // nobody asked to hear of the end.
            if (resting)
                now.push_back(*previous);
            else if (uint32_t events = PairEvents(*touch.actors[0], *touch.actors[1]) & kKitNotifyOnEndTouch)
            {
                // An end report names the two actors only: it has no points and its force sums are
                // left as constructed.
                Pending pending;
                pending.pair.actors[0] = touch.actors[0];
                pending.pair.actors[1] = touch.actors[1];
                pending.events = events;
                m_Pending.push_back(std::move(pending));
            }
            ++previous;
            continue;
        }
        KitContactPair& pair = current->second;
        Touch touch = {{pair.actors[0], pair.actors[1]}};
        // Recorded whether or not a report follows, since the next step's start and end events are
        // judged from this list.
        now.push_back(std::make_pair(current->first, touch));
        const uint32_t happened = takeCurrent ? kKitNotifyOnStartTouch : kKitNotifyOnTouch;
        const bool bothResting = !static_cast<BulletActor*>(pair.actors[0])->IsAwake() && !static_cast<BulletActor*>(pair.actors[1])->IsAwake();
        // The mask binds before the choice: two resting actors give 0, others give the one event
        // that happened if their groups ask for it.
        if (uint32_t events = bothResting ? 0 : PairEvents(*pair.actors[0], *pair.actors[1]) & happened)
        {
            Pending pending;
            pending.pair = std::move(pair);
            pending.events = events;
            m_Pending.push_back(std::move(pending));
        }
        // Equal keys use up an entry of both lists. Leaving the old one would make it look like an
        // ended touch on the next turn.
        if (!takeCurrent)
            ++previous;
        ++current;
    }

    // A pair that touched in an earlier sub-step but neither before the step nor at its end
    // started and ended within it: one report with both events.
    MergeTouches(m_SubStepTouches);
    // The empty Touch only fills out the search value, as the comparison reads nothing but keys.
    // This lookup needs m_Touching as it was before the step, so it must come before the swap at
    // the end.
    auto touchedBefore = [this](const ContactKey& key) {
        return std::binary_search(m_Touching.begin(), m_Touching.end(), std::make_pair(key, Touch()),
            [](const std::pair<ContactKey, Touch>& a, const std::pair<ContactKey, Touch>& b) { return a.first < b.first; });
    };
    auto touchesNow = [&now](const ContactKey& key) {
        return std::binary_search(now.begin(), now.end(), std::make_pair(key, Touch()),
            [](const std::pair<ContactKey, Touch>& a, const std::pair<ContactKey, Touch>& b) { return a.first < b.first; });
    };
    for (Gathered& brief : m_SubStepTouches)
    {
        if (touchedBefore(brief.first) || touchesNow(brief.first))
            continue;
        // The pair's groups may ask for just one of the two events, and the report then carries
        // that one alone.
        if (uint32_t events = PairEvents(*brief.second.actors[0], *brief.second.actors[1]) & (kKitNotifyOnStartTouch | kKitNotifyOnEndTouch))
        {
            Pending pending;
            pending.pair = std::move(brief.second);
            pending.events = events;
            m_Pending.push_back(std::move(pending));
        }
    }
    m_SubStepTouches.clear();
    m_Touching.swap(now);
}

// Step empties trigger manifolds before each library step, so the points seen here are the last
// sub-step's. Overlaps are tracked with or without a listener.
void BulletScene::GatherTriggers()
{
    // Every manifold point of a trigger at no distance puts the shape it names inside.
    std::vector<TriggerOverlap> now;
    const int manifolds = m_Dispatcher.getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = m_Dispatcher.getManifoldByIndexInternal(m);
        KitShape* trigger0 = TriggerOf(manifold->getBody0());
        KitShape* trigger1 = TriggerOf(manifold->getBody1());
        // Exactly one side must be a trigger: two ordinary bodies, or two triggers, are passed
        // over.
        if ((trigger0 == nullptr) == (trigger1 == nullptr))
            continue;
        KitShape* trigger = trigger0 != nullptr ? trigger0 : trigger1;
        const BulletActor* actor = static_cast<const BulletActor*>(ActorOf(trigger0 != nullptr ? manifold->getBody1() : manifold->getBody0()));
        if (actor == nullptr)
            continue;
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            if (point.getDistance() > 0.0f)
                continue;
            // Index and part 0 belong to body 0, and 1 to body 1, so the pair is read from the
            // side opposite the trigger.
            KitShape* other = trigger0 != nullptr ? actor->ShapeAt(point.m_index1, point.m_partId1) : actor->ShapeAt(point.m_index0, point.m_partId0);
            if (other == nullptr || !TriggerReports(*trigger, *other))
                continue;
            TriggerOverlap overlap;
            overlap.trigger = trigger;
            overlap.other = other;
            const std::vector<KitShape*>& triggerShapes = trigger->GetActor().GetShapes();
            const std::vector<KitShape*>& otherShapes = actor->GetShapes();
            // The order key is the actor's serial and the shape's place in its list, not an
            // address: the third shape of the actor with serial 7 gives (7, 2).
            overlap.order[0] = std::make_pair(trigger->GetActor().GetSerial(),
                size_t(std::find(triggerShapes.begin(), triggerShapes.end(), trigger) - triggerShapes.begin()));
            overlap.order[1] = std::make_pair(actor->GetSerial(), size_t(std::find(otherShapes.begin(), otherShapes.end(), other) - otherShapes.begin()));
            now.push_back(overlap);
        }
    }
    std::sort(now.begin(), now.end());
    // Several points between the same two shapes give equal entries, which the sort has put side
    // by side. One is kept, so each overlap is reported once.
    now.erase(std::unique(now.begin(), now.end(), [](const TriggerOverlap& a, const TriggerOverlap& b) { return a.trigger == b.trigger && a.other == b.other; }),
        now.end());

    // Entered, staying or left since the last step, each as the trigger shape asks to hear.
    auto report = [this](const TriggerOverlap& overlap, uint32_t status) {
        // The status value is also the flag that asks for it, so one test serves all three events.
        if (overlap.trigger->GetFlag(status))
            m_TriggerEvents.push_back({overlap.trigger, overlap.other, status});
    };
    std::vector<TriggerOverlap>::const_iterator before = m_Overlaps.begin();
    std::vector<TriggerOverlap>::const_iterator after = now.begin();
    while (before != m_Overlaps.end() || after != now.end())
    {
        // With overlaps P and Q before and Q and R now, P leaves, Q stays and R enters.
        if (after == now.end() || (before != m_Overlaps.end() && *before < *after))
            report(*before++, kKitTriggerOnLeave);
        else if (before == m_Overlaps.end() || *after < *before)
            report(*after++, kKitTriggerOnEnter);
        else
        {
            report(*after++, kKitTriggerOnStay);
            ++before;
        }
    }
    m_Overlaps.swap(now);
}

// Reports go out in a fixed order: triggers, contacts, restored actors, joint breaks.
void BulletScene::DeliverReports()
{
    std::vector<TriggerEvent> triggerEvents;
    // Each queue is swapped out before its callbacks run, so anything they queue waits for the
    // next delivery. Trigger and contact events with no listener set are dropped here, not saved
    // up.
    triggerEvents.swap(m_TriggerEvents);
    if (KitTriggerReport* report = GetUserTriggerReport())
    {
        for (const TriggerEvent& event : triggerEvents)
            report->OnTrigger(*event.trigger, *event.other, event.status);
    }

    std::vector<Pending> pending;
    pending.swap(m_Pending);
    if (KitContactReport* report = GetUserContactReport())
    {
        for (const Pending& p : pending)
        {
            // WillReleaseActor sets the events of a queued pair to 0 when one of its actors goes,
            // and such an entry must not be handed out.
            if (p.events != 0)
                report->OnContactNotify(p.pair, p.events);
        }
    }

    std::vector<Restored> restored;
    restored.swap(m_Restored);
    for (const Restored& r : restored)
        ReportActorRestored(*r.actor, r.reason);

    std::vector<Break> breaks;
    breaks.swap(m_Breaks);
    // The force is whichever magnitude passed its limit in CheckJointLimits, the joint's force or
    // its torque.
    for (const Break& b : breaks)
        ReportJointBreak(*b.joint, b.force);
}
