/*
 * Makes physics scenes, runs each in the engine's world and in a twin world on the raw Bullet
 * library, and judges whether the engine's run breaks one of a set of laws. A scene comes from a
 * seed through DrawScene or from text through ReadScene. RunIn builds and steps it through the
 * SceneWorld interface and returns a Run of measurements, which Judge compares, mostly against the
 * twin's figures plus a margin. ShrinkScene judges ever smaller copies of a failing scene, and
 * FuzzOne joins the whole path for a block of bytes. The sequence of random draws is what gives a
 * seed its meaning, so an added or removed draw changes the scenes of existing seeds.
 */
#include "Tests/Dynamics/Support/SceneLaws.h"

#include "Tests/Support/LogCapture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sstream>

namespace SceneLaws
{
// Looked up by law number in Verdict::Report, so the order has to follow the Law enumeration.
const char* const kLawNames[kLawCount] = {"gains no energy", "stays at rest", "a still kinematic body is a wall", "passes no wall",
    "ends no deeper", "same bits"};

namespace
{
// The bounds of the laws. Each is a property of the two worlds, never of a scene's own figure.

// Energy above the start, beyond what the library's twin gains: a hundredth of what the scene
// holds as it is let go, for the two worlds' contacts, found a step apart, sending bodies off at
// their bounce from speeds a step's gravity apart; and a tenth of a joule for the bodies the
// skin width lets settle (a 100 kg body 0.01 deep stores nothing, but its neighbours' pushes as
// it settles do, at most its weight over that depth: 9.8 J at 100 kg, which the share covers in
// any scene of such a body dropped from a tenth of a unit or more).
const float kEnergyShare = 0.01f;
const float kEnergyFloor = 0.1f;
// A scene at rest: no corner of a body's box goes farther from where it was let go than five
// times the skin width it settles by (0.01, and what its joints' anchors settle by, within a
// hundredth as the notes say), beyond how far the library's twin moves (a light body under a
// heavy one gives way in both, the solver's limit).
const float kRestDrift = 0.05f;
// A still kinematic body made a wall: no body ends farther from where it ends beside the
// kinematic body than the library's twins part by, and five times the skin width.
const float kStillApart = 0.05f;
// Depth of a pair at the end beyond the library's twin: the skin width ours rests at (0.01),
// where the library's slop of none rests at 0, and four times that for contacts the two worlds
// find a step apart at the speeds a scene ends at.
const float kDepthBeyond = 0.05f;

const float kPi = 3.14159265f;

// A stream of numbers from the seed (splitmix64), the same on every compiler and library.
class Draw
{
public:
    explicit Draw(uint64_t seed)
        : m_State(seed)
    {
    }
    uint64_t Next()
    {
        // The state moves on by a fixed step and the output is scrambled from a copy of it, so a
        // number depends only on the seed and on how many were drawn before.
        uint64_t z = (m_State += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 24 bits over 2^24. A float holds 24 significant bits, so each value is exact and the
    // greatest, 16777215/16777216, stays below 1.
    float Unit() { return float(Next() >> 40) * (1.0f / 16777216.0f); }
    float Range(float from, float to) { return from + (to - from) * Unit(); }
    // Spread evenly over the orders of magnitude from..to.
    float Magnitude(float from, float to) { return from * float(std::exp(double(Unit()) * std::log(double(to) / double(from)))); }
    // The count must be above 0, since a remainder by 0 is undefined; callers test for empty lists
    // first.
    int Below(int count) { return int(Next() % uint64_t(count)); }
    bool Chance(float share) { return Unit() < share; }
    Vector3f Direction()
    {
        // An even height in -1..1 with an even angle about the y axis spreads directions evenly
        // over the sphere, because slices of equal height have equal area. The max keeps the
        // root's argument from going below 0.
        const float y = Range(-1.0f, 1.0f), angle = Range(0.0f, 2.0f * kPi), across = std::sqrt(std::max(0.0f, 1.0f - y * y));
        return Vector3f(across * std::cos(angle), y, across * std::sin(angle));
    }
    Quaternionf Turn() { return AxisAngleToQuaternion(Direction(), Range(0.0f, kPi)); }

private:
    uint64_t m_State;
};


// Compared exactly, since unturned bodies are given the identity itself. w is not looked at: with
// the other three at 0, w of 1 and -1 are the same turn.
bool Unturned(const Quaternionf& q) { return q.x == 0.0f && q.y == 0.0f && q.z == 0.0f; }

// The half extents of a box about a body that holds it, however turned.
Vector3f Reach(const SceneShape& shape, const Quaternionf& rotation)
{
    const Vector3f half = HalfSize(shape);
    if (Unturned(rotation))
        return half;
    // The half diagonal on each axis, which no turn can exceed: half extents 1, 2 and 2 give 3, 3
    // and 3.
    const float r = Magnitude(half);
    return Vector3f(r, r, r);
}

Quaternionf Yaw(float angle) { return AxisAngleToQuaternion(Vector3f(0, 1, 0), angle); }

// Boxes about centres, overlapping by more than a hair (touching is allowed).
bool Overlap(const Vector3f& a, const Vector3f& ha, const Vector3f& b, const Vector3f& hb)
{
    // One axis that separates the boxes is enough. With half extents of 0.5 each, centres 0.99995
    // apart count as touching, so rounding does not refuse a place, while 0.99 apart is an
    // overlap.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) >= ha[k] + hb[k] - 1e-4f)
            return false;
    return true;
}

// Whether the body stands on the ground or on the flat top of a box among the others, over it.
bool Supported(const Body& body, const std::vector<Body>& others)
{
    const float bottom = body.position.y - HalfSize(body.shape).y;
    // Heights are compared exactly. Place puts a body on the ground at y = reach.y, which for an
    // unturned body leaves a bottom of exactly 0; a stacked body whose height rounds differently
    // counts as unsupported.
    bool supported = bottom == 0.0f;
    for (const Body& under : others)
    {
        const bool box = under.shape.kind == SceneShape::kBox || under.shape.kind == SceneShape::kTwoBoxes;
        const Vector3f h = HalfSize(under.shape);
        // The body's centre has to lie over the top, so an overhang is allowed while it is less
        // than half. The address test leaves the body itself out when the list contains it, as it
        // does in ShrinkScene.
        supported = supported
            || (box && &under != &body && bottom == under.position.y + h.y && std::fabs(body.position.x - under.position.x) < h.x
                && std::fabs(body.position.z - under.position.z) < h.z);
    }
    return supported;
}

SceneShape DrawShape(Draw& draw, bool atRest)
{
    SceneShape shape;
    shape.kind = SceneShape::Kind(draw.Below(4));
    shape.size = Vector3f(draw.Range(0.1f, 2.0f), draw.Range(0.1f, 2.0f), draw.Range(0.1f, 2.0f));
    // The size is that of one of two boxes set side by side along x, so the pair is twice as wide:
    // the largest draw, 2, becomes 1.5 and the pair spans 3.
    if (shape.kind == SceneShape::kTwoBoxes)
        shape.size = shape.size * 0.75f;
    // Radius, length and axis are drawn for each kind, used or not, so a shape takes the same
    // number of draws whichever kind it is, and its text form has a value for each field.
    shape.radius = shape.kind == SceneShape::kSphere ? draw.Magnitude(0.05f, 1.0f) : draw.Magnitude(0.05f, 0.6f);
    shape.length = draw.Range(0.1f, 3.0f);
    // A capsule at rest lies on its side.
    shape.axis = atRest ? (draw.Chance(0.5f) ? 0 : 2) : draw.Below(3);
    return shape;
}

struct Placed
{
    Vector3f position;
    Vector3f reach;
    // A box body's flat top, on which a body at rest may stand.
    bool flatTop;
};

// A place for a body of the reach near what stands already, out of everything: beside, on or
// under a body drawn from them at a gap from touching to a unit, or anywhere over the ground.
bool Place(Draw& draw, const Scene& scene, const std::vector<Placed>& taken, const Vector3f& reach, Vector3f& position)
{
    // After 30 refused candidates the position is left untouched and false comes back. The callers
    // then leave that mover or body out, so a scene can hold fewer than were drawn.
    for (int attempt = 0; attempt < 30; ++attempt)
    {
        Vector3f at;
        if (!taken.empty() && draw.Chance(0.6f))
        {
            const size_t besideIndex = size_t(draw.Below(int(taken.size())));
            const Placed& beside = taken[besideIndex];
            // At rest a body stands beside another on the ground, or on a box's top.
            const bool onTop = scene.atRest && beside.flatTop && draw.Chance(0.3f);
            // At rest the neighbour is beside along x or z, or below along y; a lively scene may
            // use any axis and either side.
            const int axis = scene.atRest ? (onTop ? 1 : draw.Chance(0.5f) ? 0 : 2) : draw.Below(3);
            const float side = scene.atRest && axis == 1 ? 1.0f : draw.Chance(0.5f) ? 1.0f : -1.0f;
            // Three in ten touch, 28 in a hundred leave a gap of at most 0.05, and the remaining
            // 42 leave up to a unit. Touching and nearly touching pairs therefore come up far more
            // often than an even draw would give.
            const float gap = draw.Chance(0.3f) ? 0.0f : draw.Chance(0.4f) ? draw.Magnitude(0.001f, 0.05f) : draw.Range(0.0f, 1.0f);
            at = beside.position;
            // With a neighbour's reach of 0.5, a reach of 1 and a gap of 0.25 on the lower side,
            // the centre moves by -1.75. A body on top takes no gap, or it would start by falling.
            at[axis] += side * (beside.reach[axis] + reach[axis] + (onTop ? 0.0f : gap));
            // Shifts the pair off centre on the other axes half the time. The shift is at most
            // half the neighbour's half extent there, so a body put on top keeps its centre over
            // that top, as Supported demands.
            for (int k = 0; k < 3; ++k)
                if (k != axis && draw.Chance(0.5f))
                    at[k] += draw.Range(-0.5f, 0.5f) * beside.reach[k];
            // Undoes any shift in height from the loop above, so the body stands on the ground.
            if (scene.atRest && !onTop)
                at.y = reach.y;
        }
        else
        {
            at = Vector3f(draw.Range(-6.0f, 6.0f), reach.y + (scene.atRest ? 0.0f : draw.Range(0.0f, 4.0f)), draw.Range(-6.0f, 6.0f));
        }
        if (scene.ground && at.y - reach.y < 0.0f)
            continue;
        bool clear = true;
        for (const Placed& other : taken)
            clear = clear && !Overlap(at, reach, other.position, other.reach);
        for (const Wall& wall : scene.walls)
        {
            // A turned wall is tested as a cube of its half diagonal, about 10.3 each way for one
            // of 20 by 5 by 1. That refuses some free places but none of the wall's own space is
            // missed.
            const Vector3f half = wall.yaw == 0.0f ? wall.size * 0.5f : Vector3f(1, 1, 1) * Magnitude(wall.size * 0.5f);
            clear = clear && !Overlap(at, reach, wall.position, half);
        }
        if (clear)
        {
            position = at;
            return true;
        }
    }
    return false;
}
}

Scene DrawScene(uint64_t seed)
{
    Draw draw(seed);
    Scene scene;
    scene.atRest = draw.Chance(0.3f);
    // A scene at rest needs the ground, because Supported takes a bottom at height 0 as standing.
    scene.ground = scene.atRest || draw.Chance(0.85f);
    scene.steps = scene.atRest ? 250 : 100;
    scene.friction = draw.Unit();
    // None, full and something in between are equally likely, so the two extremes get two thirds
    // of the scenes.
    const int bounceKind = draw.Below(3);
    scene.bounce = bounceKind == 0 ? 0.0f : bounceKind == 1 ? 1.0f : draw.Unit();
    // Small scenes as often as large ones: a rule's reach shows most plainly in a few bodies.
    const int bodies = 1 + (draw.Chance(0.5f) ? draw.Below(4) : draw.Below(40));

    const int walls = draw.Below(4);
    for (int i = 0; i < walls; ++i)
    {
        Wall wall;
        const float thickness = draw.Chance(0.5f) ? draw.Range(0.05f, 0.2f) : 1.0f;
        wall.size = Vector3f(draw.Range(2.0f, 20.0f), draw.Range(0.5f, 5.0f), thickness);
        wall.yaw = draw.Chance(0.5f) ? 0.0f : draw.Range(0.0f, kPi);
        const float angle = draw.Range(0.0f, 2.0f * kPi), distance = draw.Range(2.0f, 10.0f);
        wall.position = Vector3f(distance * std::cos(angle), 0.5f * wall.size.y + (scene.ground ? 0.0f : draw.Range(-2.0f, 2.0f)),
            distance * std::sin(angle));
        scene.walls.push_back(wall);
    }

    std::vector<Placed> taken;
    const int movers = draw.Chance(0.5f) ? draw.Below(3) : 0;
    for (int i = 0; i < movers; ++i)
    {
        Mover mover;
        mover.size = Vector3f(draw.Range(0.2f, 3.0f), draw.Range(0.2f, 3.0f), draw.Range(0.2f, 3.0f));
        if (!Place(draw, scene, taken, mover.size * 0.5f, mover.position))
            continue;
        mover.script = scene.atRest ? Mover::kStill : Mover::Script(draw.Below(4));
        mover.period = 1 + draw.Below(20);
        // RunIn reads this by script: for kPut it is the jump made each period, for kMoved a
        // velocity. Hence the shorter range for jumps.
        mover.way = draw.Direction() * (mover.script == Mover::kPut ? draw.Range(0.1f, 2.0f) : draw.Range(0.5f, 20.0f));
        mover.axis = draw.Direction();
        mover.spin = draw.Range(0.2f, 10.0f);
        // Entered without a flat top, because Supported looks only at bodies: one stacked on a
        // mover would be dropped again.
        taken.push_back({mover.position, mover.size * 0.5f, false});
        scene.movers.push_back(mover);
    }

    for (int i = 0; i < bodies; ++i)
    {
        Body body;
        body.shape = DrawShape(draw, scene.atRest);
        body.rotation = scene.atRest || draw.Chance(0.5f) ? Quaternionf::identity() : draw.Turn();
        body.mass = draw.Magnitude(0.1f, 100.0f);
        const Vector3f reach = Reach(body.shape, body.rotation);
        if (!Place(draw, scene, taken, reach, body.position))
            continue;
        if (!scene.atRest)
        {
            if (draw.Chance(0.5f))
            {
                Vector3f way = draw.Direction();
                // Aimed at a body drawn before it, as a shot is.
                if (!scene.bodies.empty() && draw.Chance(0.4f))
                {
                    const Vector3f to = scene.bodies[size_t(draw.Below(int(scene.bodies.size())))].position - body.position;
                    if (Magnitude(to) > 0.0f)
                        way = Normalize(to);
                }
                // One moving body in five gets the full 200; the others are spread over the orders
                // of magnitude, so 0.1 to 1 is as likely as 1 to 10.
                body.velocity = way * (draw.Chance(0.2f) ? 200.0f : draw.Magnitude(0.1f, 200.0f));
            }
            if (draw.Chance(0.3f))
                body.spin = draw.Direction() * draw.Range(0.0f, 30.0f);
        }
        taken.push_back({body.position, reach, body.shape.kind == SceneShape::kBox || body.shape.kind == SceneShape::kTwoBoxes});
        scene.bodies.push_back(body);
    }
    // At rest only boxes carry what stands on them: drop the bodies stacked on anything else.
    if (scene.atRest)
    {
        // Bodies are tested in the order drawn against those already kept, so whatever stood on a
        // dropped body goes too. The joints are drawn after this, and their indices refer to the
        // shortened list.
        std::vector<Body> kept;
        for (const Body& body : scene.bodies)
            if (Supported(body, kept))
                kept.push_back(body);
        scene.bodies = kept;
    }

    const int count = int(scene.bodies.size());
    const int links = count == 0 || draw.Chance(0.5f) ? 0 : draw.Below(count + 1);
    for (int i = 0; i < links; ++i)
    {
        Link link;
        link.kind = Link::Kind(draw.Below(Link::kKindCount));
        // A motor would set a resting scene moving, so these two kinds become plain ball joints.
        if (scene.atRest && (link.kind == Link::kMotor || link.kind == Link::kSlider))
            link.kind = Link::kBall;
        link.body = draw.Below(count);
        const Body& body = scene.bodies[size_t(link.body)];
        // One draw chooses the target: below 0.6 another body, below 0.8 a mover. With a single
        // body and some movers, the mover takes everything below 0.8.
        const float pick = draw.Unit();
        Vector3f at = body.position + draw.Direction() * (draw.Unit() * Magnitude(HalfSize(body.shape)));
        if (count > 1 && pick < 0.6f)
        {
            link.to = Link::kToBody;
            // Going 1 to count - 1 places round the ring reaches each other body and never the
            // body itself: for body 2 of 3, the draws 0 and 1 give bodies 0 and 1.
            link.other = (link.body + 1 + draw.Below(count - 1)) % count;
            at = 0.5f * (body.position + scene.bodies[size_t(link.other)].position);
        }
        else if (!scene.movers.empty() && pick < 0.8f)
        {
            link.to = Link::kToMover;
            link.other = draw.Below(int(scene.movers.size()));
            at = 0.5f * (body.position + scene.movers[size_t(link.other)].position);
        }
        // Overrides the choice above, since JoinSlideMotor takes no second body. The index left in
        // other is not used for a joint to the world.
        if (link.kind == Link::kSlider)
            link.to = Link::kToWorld;
        // Turns the world point into the body's own frame; the conjugate of a unit quaternion
        // undoes its turn.
        link.anchor = Conjugate(body.rotation) * (at - body.position);
        if (draw.Chance(0.5f))
        {
            link.axis = Vector3f(0, 0, 0);
            link.axis[draw.Below(3)] = 1.0f;
        }
        else
            link.axis = draw.Direction();
        // What a to d mean depends on the kind, and RunIn hands them to the matching join call.
        // Kinds without settings leave them at their defaults.
        switch (link.kind)
        {
            case Link::kLimb:
                link.a = -draw.Range(0.0f, 150.0f);
                link.b = draw.Range(0.0f, 150.0f);
                link.c = draw.Range(0.0f, 150.0f);
                link.d = draw.Range(0.0f, 150.0f);
                break;
            case Link::kSpring:
                link.a = draw.Magnitude(1.0f, 1000.0f);
                link.b = draw.Range(0.0f, 20.0f);
                link.c = draw.Range(0.0f, 0.5f);
                break;
            case Link::kSpringHinge:
                link.a = draw.Magnitude(1.0f, 1000.0f);
                link.b = draw.Range(0.0f, 20.0f);
                link.c = scene.atRest ? 0.0f : draw.Range(-90.0f, 90.0f);
                break;
            case Link::kMotor:
                link.a = draw.Range(-360.0f, 360.0f);
                link.b = draw.Magnitude(1.0f, 1000.0f);
                break;
            case Link::kSlider:
                link.a = draw.Range(-5.0f, 5.0f);
                link.b = draw.Magnitude(1.0f, 1000.0f);
                break;
            default:
                break;
        }
        scene.links.push_back(link);
    }
    return scene;
}

// The text form

namespace
{
// These tables are indexed by enumeration value when writing and searched for that value when
// reading, so each must keep the order of its enumeration.
const char* const kShapeNames[] = {"box", "sphere", "capsule", "twoboxes"};
const char* const kScriptNames[] = {"still", "put", "moved", "turned"};
const char* const kKindNames[] = {"ball", "hinge", "weld", "configurablehinge", "limb", "spring", "motor", "springhinge", "slider"};
const char* const kToNames[] = {"body", "world", "mover"};

std::string Numbers(std::initializer_list<float> values)
{
    std::string text;
    char buffer[32];
    for (float value : values)
    {
        // Nine significant digits are enough to bring any float back bit for bit, so a scene read
        // from its text starts exactly as the one written. The leading space separates the
        // numbers.
        std::snprintf(buffer, sizeof(buffer), " %.9g", double(value));
        text += buffer;
    }
    return text;
}

std::string Numbers(const Vector3f& v) { return Numbers({v.x, v.y, v.z}); }

template <size_t N>
int Named(const std::string& word, const char* const (&names)[N])
{
    // Gives -1 for an unknown word; callers clamp that before casting it to an enumeration and
    // then refuse the line.
    for (size_t i = 0; i < N; ++i)
        if (word == names[i])
            return int(i);
    return -1;
}

// Reads words and numbers off a line, remembering whether any was missing or out of range.
class LineReader
{
public:
    explicit LineReader(const std::string& line)
        : m_In(line)
    {
    }
    std::string Word()
    {
        std::string word;
        if (!(m_In >> word))
            m_Good = false;
        return word;
    }
    void Expect(const char* word) { m_Good = m_Good && Word() == word; }
    float Number(float low, float high)
    {
        const std::string word = Word();
        char* end = nullptr;
        const double value = std::strtod(word.c_str(), &end);
        // The whole word must be a number, so 1.5x is refused. The range test is negated because
        // strtod accepts nan, which fails both comparisons and is refused this way.
        if (word.empty() || end == nullptr || *end != '\0' || !(value >= double(low) && value <= double(high)))
            m_Good = false;
        // Once anything on the line was wrong, numbers read as 0 and whole numbers as their low
        // bound. The caller can go on to the end of the line and ask Good once.
        return m_Good ? float(value) : 0.0f;
    }
    int Whole(int low, int high)
    {
        const float value = Number(float(low), float(high));
        if (value != std::floor(value))
            m_Good = false;
        return m_Good ? int(value) : low;
    }
    Vector3f Vector(float low, float high)
    {
        // Separate declarators are evaluated in order, so the words are read as x, then y, then z.
        const float x = Number(low, high), y = Number(low, high), z = Number(low, high);
        return Vector3f(x, y, z);
    }
    bool Good()
    {
        // Takes a further word off the line to see that there is none, so it belongs after
        // everything else has been read.
        std::string rest;
        return m_Good && !(m_In >> rest);
    }

private:
    std::istringstream m_In;
    bool m_Good = true;
};

const float kFar = 10000.0f;
}

std::string WriteScene(const Scene& scene)
{
    std::string text;
    // The note is split so that each of its lines gets its own mark; an unmarked line would be
    // read back as a command.
    std::istringstream note(scene.note);
    for (std::string line; std::getline(note, line);)
        text += "# " + line + "\n";
    text += std::string("scene ") + (scene.atRest ? "rest" : "lively") + " steps " + std::to_string(scene.steps) + " friction"
        + Numbers({scene.friction}) + " bounce" + Numbers({scene.bounce}) + " ground " + (scene.ground ? "1" : "0") + "\n";
    if (scene.known != 0)
        text += "known " + std::to_string(scene.known) + "\n";
    for (const Wall& wall : scene.walls)
        text += "wall" + Numbers(wall.position) + Numbers(wall.size) + Numbers({wall.yaw}) + "\n";
    for (const Mover& mover : scene.movers)
        text += "mover" + Numbers(mover.position) + Numbers(mover.size) + " " + kScriptNames[mover.script] + " way" + Numbers(mover.way)
            + " axis" + Numbers(mover.axis) + " spin" + Numbers({mover.spin}) + " period " + std::to_string(mover.period) + "\n";
    for (const Body& body : scene.bodies)
    {
        const Quaternionf& q = body.rotation;
        text += std::string("body ") + kShapeNames[body.shape.kind] + Numbers(body.shape.size) + Numbers({body.shape.radius, body.shape.length})
            + " " + std::to_string(body.shape.axis) + " at" + Numbers(body.position) + " turn" + Numbers({q.x, q.y, q.z, q.w}) + " mass"
            + Numbers({body.mass}) + " speed" + Numbers(body.velocity) + " spin" + Numbers(body.spin) + "\n";
    }
    // Joints come last, because ReadScene checks their indices against the bodies and movers it
    // has read by then.
    for (const Link& link : scene.links)
        text += std::string("joint ") + kKindNames[link.kind] + " " + std::to_string(link.body) + " to " + kToNames[link.to] + " "
            + std::to_string(link.other) + " anchor" + Numbers(link.anchor) + " axis" + Numbers(link.axis) + " set"
            + Numbers({link.a, link.b, link.c, link.d}) + "\n";
    return text;
}

bool ReadScene(const std::string& text, Scene& scene)
{
    // Cleared first and filled line by line, so after a false result the scene may be partly read
    // and should not be used.
    scene = Scene();
    std::istringstream in(text);
    bool headed = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.empty())
            continue;
        if (line[0] == '#')
        {
            // Drops the mark and the space after it. The min covers a line of just the mark, where
            // a start of 2 would lie beyond the end and substr would throw.
            scene.note += line.substr(std::min<size_t>(2, line.size())) + "\n";
            continue;
        }
        LineReader read(line);
        const std::string what = read.Word();
        // The heading has to come before all other commands and only once: the other branches ask
        // for it, and a second one falls through to the final else.
        if (what == "scene" && !headed)
        {
            const std::string kind = read.Word();
            if (kind != "rest" && kind != "lively")
                return false;
            scene.atRest = kind == "rest";
            read.Expect("steps");
            scene.steps = read.Whole(1, 2000);
            read.Expect("friction");
            scene.friction = read.Number(0.0f, 1.0f);
            read.Expect("bounce");
            scene.bounce = read.Number(0.0f, 1.0f);
            read.Expect("ground");
            scene.ground = read.Whole(0, 1) == 1;
            headed = true;
        }
        else if (what == "known" && headed)
            scene.known = read.Whole(1, 99);
        else if (what == "wall" && headed && scene.walls.size() < 16)
        {
            // The caps here and below, 16 walls, 16 movers, 64 bodies and 128 joints, bound how
            // much work a text can ask for.
            Wall wall;
            wall.position = read.Vector(-kFar, kFar);
            wall.size = read.Vector(0.001f, 1000.0f);
            wall.yaw = read.Number(-10.0f, 10.0f);
            scene.walls.push_back(wall);
        }
        else if (what == "mover" && headed && scene.movers.size() < 16)
        {
            Mover mover;
            mover.position = read.Vector(-kFar, kFar);
            mover.size = read.Vector(0.001f, 1000.0f);
            const int script = Named(read.Word(), kScriptNames);
            // An unknown name is clamped to 0 so the cast gives a valid script; the line is
            // refused below by the unclamped number.
            mover.script = Mover::Script(std::max(script, 0));
            read.Expect("way");
            mover.way = read.Vector(-1000.0f, 1000.0f);
            read.Expect("axis");
            mover.axis = read.Vector(-1.0f, 1.0f);
            read.Expect("spin");
            mover.spin = read.Number(-1000.0f, 1000.0f);
            read.Expect("period");
            mover.period = read.Whole(1, 1000);
            if (script < 0 || !(Magnitude(mover.axis) > 0.5f))
                return false;
            // An axis already within 1e-5 of unit length is kept as it stands. Normalizing it
            // again could change its last bits, and the scene would no longer be the one that was
            // written.
            if (std::fabs(Magnitude(mover.axis) - 1.0f) > 1e-5f)
                mover.axis = Normalize(mover.axis);
            scene.movers.push_back(mover);
        }
        else if (what == "body" && headed && scene.bodies.size() < 64)
        {
            Body body;
            const int shape = Named(read.Word(), kShapeNames);
            body.shape.kind = SceneShape::Kind(std::max(shape, 0));
            body.shape.size = read.Vector(0.001f, 1000.0f);
            body.shape.radius = read.Number(0.001f, 1000.0f);
            body.shape.length = read.Number(0.0f, 1000.0f);
            body.shape.axis = read.Whole(0, 2);
            read.Expect("at");
            body.position = read.Vector(-kFar, kFar);
            read.Expect("turn");
            const Vector3f xyz = read.Vector(-1.0f, 1.0f);
            const float w = read.Number(-1.0f, 1.0f);
            read.Expect("mass");
            body.mass = read.Number(0.001f, 10000.0f);
            read.Expect("speed");
            body.velocity = read.Vector(-10000.0f, 10000.0f);
            read.Expect("spin");
            body.spin = read.Vector(-1000.0f, 1000.0f);
            const Quaternionf q(xyz.x, xyz.y, xyz.z, w);
            const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            // A quaternion near zero names no turn and could not be normalized usefully. The
            // negated comparison refuses a NaN length as well.
            if (shape < 0 || !(length > 0.5f))
                return false;
            body.rotation = std::fabs(length - 1.0f) <= 1e-5f ? q : Normalize(q);
            scene.bodies.push_back(body);
        }
        else if (what == "joint" && headed && scene.links.size() < 128)
        {
            Link link;
            const int kind = Named(read.Word(), kKindNames);
            link.kind = Link::Kind(std::max(kind, 0));
            // Before any body has been read the range is 0 to -1, which no number satisfies, so
            // such a joint is refused.
            link.body = read.Whole(0, int(scene.bodies.size()) - 1);
            read.Expect("to");
            const int to = Named(read.Word(), kToNames);
            link.to = Link::To(std::max(to, 0));
            link.other = read.Whole(0, 127);
            read.Expect("anchor");
            link.anchor = read.Vector(-1000.0f, 1000.0f);
            read.Expect("axis");
            link.axis = read.Vector(-1.0f, 1.0f);
            read.Expect("set");
            link.a = read.Number(-1e6f, 1e6f);
            link.b = read.Number(-1e6f, 1e6f);
            link.c = read.Number(-1e6f, 1e6f);
            link.d = read.Number(-1e6f, 1e6f);
            if (kind < 0 || to < 0 || scene.bodies.empty() || !(Magnitude(link.axis) > 0.5f))
                return false;
            // The index must exist in the list its target names, and a body cannot be joined to
            // itself. For the world the index is unused and goes unchecked.
            if ((link.to == Link::kToBody && (link.other >= int(scene.bodies.size()) || link.other == link.body))
                || (link.to == Link::kToMover && link.other >= int(scene.movers.size())))
                return false;
            scene.links.push_back(link);
        }
        else
            return false;
        // Catches missing, misspelt, out of range and surplus words for each kind of line. The
        // record is already in the scene by now, but false makes the whole scene void.
        if (!read.Good())
            return false;
    }
    // Text with only notes or blank lines is not a scene.
    return headed;
}

// Running a scene

namespace
{
// A solid of the scene where a world has it: its shape (a box for a wall or a kinematic body) and pose.
struct Solid
{
    SceneShape shape;
    Vector3f position;
    Quaternionf rotation;
};

float BoxDistance(const Vector3f& local, const Vector3f& half)
{
    // How far the point lies beyond the faces on each axis. Outside, the positive parts give the
    // distance: with half extents of 1, the point (4, 5, 0) exceeds by 3 and 4 and is 5 away.
    // Inside, the greatest value counts: (0.5, 0, 0) gives -0.5, the way to the nearest face.
    const Vector3f q(std::fabs(local.x) - half.x, std::fabs(local.y) - half.y, std::fabs(local.z) - half.z);
    const Vector3f outside(std::max(q.x, 0.0f), std::max(q.y, 0.0f), std::max(q.z, 0.0f));
    return Magnitude(outside) + std::min(std::max(q.x, std::max(q.y, q.z)), 0.0f);
}

// How far the point lies outside the solid, below 0 inside it.
float SignedDistance(const Solid& solid, const Vector3f& point)
{
    // The point is taken into the solid's own frame, where boxes are square to the axes and a
    // capsule lies along one of them.
    const Vector3f local = Conjugate(solid.rotation) * (point - solid.position);
    const SceneShape& shape = solid.shape;
    switch (shape.kind)
    {
        case SceneShape::kSphere:
            return Magnitude(local) - shape.radius;
        case SceneShape::kCapsule:
        {
            Vector3f nearest;
            // The nearest point of the core segment. The length is that of the core alone, so the
            // whole capsule is longer by twice its radius.
            nearest[shape.axis] = std::clamp(local[shape.axis], -0.5f * shape.length, 0.5f * shape.length);
            return Magnitude(local - nearest) - shape.radius;
        }
        case SceneShape::kTwoBoxes:
        {
            const Vector3f half = shape.size * 0.5f, shift(half.x, 0, 0);
            // The lesser distance belongs to the nearer box. A point inside is measured against
            // its own box, including the face both share, so the centre of the pair counts as 0
            // deep.
            return std::min(BoxDistance(local - shift, half), BoxDistance(local + shift, half));
        }
        case SceneShape::kBox:
            break;
    }
    return BoxDistance(local, shape.size * 0.5f);
}

// Points of the solid to measure how deep they lie in another, each with the radius that rounds
// it: a ball's or capsule's core, or points over a box's faces.
void Probes(const Solid& solid, std::vector<Vector3f>& points, float& radius)
{
    points.clear();
    const SceneShape& shape = solid.shape;
    radius = 0.0f;
    if (shape.kind == SceneShape::kSphere || shape.kind == SceneShape::kCapsule)
    {
        radius = shape.radius;
        const int count = shape.kind == SceneShape::kSphere ? 1 : 9;
        for (int i = 0; i < count; ++i)
        {
            Vector3f local;
            // Nine points from one end of the core to the other: i = 0 gives -0.5 of the length, 4
            // the middle and 8 gives 0.5.
            if (count > 1)
                local[shape.axis] = shape.length * (float(i) / float(count - 1) - 0.5f);
            points.push_back(solid.position + solid.rotation * local);
        }
        return;
    }
    const Vector3f half = shape.size * 0.5f;
    const int boxes = shape.kind == SceneShape::kTwoBoxes ? 2 : 1;
    // Four marks a side put 16 points on each face, 96 on a box, with those on edges and corners
    // repeated.
    const float grid[] = {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f};
    for (int b = 0; b < boxes; ++b)
    {
        const Vector3f centre = boxes == 1 ? Vector3f(0, 0, 0) : Vector3f(b == 0 ? -half.x : half.x, 0, 0);
        for (int face = 0; face < 3; ++face)
            for (float side : {-1.0f, 1.0f})
                for (float u : grid)
                    for (float v : grid)
                    {
                        Vector3f unit;
                        unit[face] = side;
                        unit[(face + 1) % 3] = u;
                        unit[(face + 2) % 3] = v;
                        points.push_back(solid.position + solid.rotation * (centre + Scale(unit, half)));
                    }
    }
}

// How deep two solids lie in each other, as the deepest probe of either in the other.
float PairDepth(const Solid& a, const Solid& b)
{
    std::vector<Vector3f> points;
    float radius = 0.0f, deepest = 0.0f;
    // Probed both ways, because a small solid pressed into the middle of a large face can lie
    // between that face's points, while its own points are found inside the large one.
    for (int side = 0; side < 2; ++side)
    {
        const Solid& probed = side == 0 ? a : b;
        const Solid& into = side == 0 ? b : a;
        Probes(probed, points, radius);
        // A probe is a ball of the given radius: a sphere of radius 1 whose centre is 0.9 above a
        // face lies 0.1 deep. Starting from 0 means solids that are apart count as 0, not as a
        // negative depth.
        for (const Vector3f& p : points)
            deepest = std::max(deepest, radius - SignedDistance(into, p));
    }
    return deepest;
}

Solid BoxSolid(const Vector3f& position, const Vector3f& size, const Quaternionf& rotation)
{
    Solid solid;
    solid.shape.kind = SceneShape::kBox;
    solid.shape.size = size;
    solid.position = position;
    solid.rotation = rotation;
    return solid;
}

// The ground as SceneWorld::Ground makes it.
Solid GroundSolid() { return BoxSolid(Vector3f(0, -0.5f, 0), Vector3f(60, 1, 60), Quaternionf::identity()); }

std::vector<Solid> StaticSolids(const Scene& scene)
{
    std::vector<Solid> solids;
    // The ground goes first when there is one; RunIn names solid 0 the ground on that account.
    if (scene.ground)
        solids.push_back(GroundSolid());
    for (const Wall& wall : scene.walls)
        solids.push_back(BoxSolid(wall.position, wall.size, Yaw(wall.yaw)));
    return solids;
}

bool Joined(const Scene& scene, int body, Link::To to, int other)
{
    // A joint between two bodies counts whichever of them holds it. Joined pairs are left out of
    // the depths, since a joint can itself hold them inside each other.
    for (const Link& link : scene.links)
        if ((link.body == body && link.to == to && link.other == other)
            || (to == Link::kToBody && link.body == other && link.to == Link::kToBody && link.other == body))
            return true;
    return false;
}

// What one run leaves for the laws: peaks with the step they came at, where a step of -1 means it
// did not happen, and the state at the end.
struct Run
{
    float start = 0.0f;
    // Begins at minus infinity so that the first step is recorded even if it lost energy.
    float gain = -kSceneInfinity;
    int gainStep = 0;
    float drift = 0.0f;
    int driftStep = -1;
    int passStep = -1;
    std::string passed;
    // Parallel to pairs. Both worlds must list the same pairs in the same order, because Judge
    // compares the depths by index.
    std::vector<float> depths;
    std::vector<std::string> pairs;
    // Thirteen floats for each box in the world, kinematic ones included, while ends holds only
    // the scene's bodies. Those keep their number when a kinematic box is replaced by a wall.
    std::vector<float> bits;
    std::vector<Vector3f> ends;
};

// A NaN fails every comparison and would slip past a search for the greatest value. Made infinite,
// a world that has blown up measures as the worst there is.
float Finite(float value) { return std::isfinite(value) ? value : kSceneInfinity; }

// Builds the scene in the world (each still kinematic body as a wall where asked), runs its steps
// under its scripts and measures what the laws read.
Run RunIn(const Scene& scene, SceneWorld& world, bool stillAsWalls, bool measureDepths)
{
    if (scene.ground)
        world.Ground();
    for (size_t i = 0; i < scene.walls.size(); ++i)
        world.StaticBox("Wall" + std::to_string(i), scene.walls[i].position, scene.walls[i].size, Yaw(scene.walls[i].yaw));
    const int count = int(scene.bodies.size());
    // Bodies are made before any kinematic box, so a body's id in the world equals its index in
    // the scene, on which the joins, velocities and measurements below rely.
    for (int i = 0; i < count; ++i)
    {
        const Body& body = scene.bodies[size_t(i)];
        world.Body("Body" + std::to_string(i), body.position, body.shape, body.mass, true, body.rotation);
    }
    // The world's id for each of the scene's movers, or -1 where a wall stands in for it.
    std::vector<int> movers;
    for (size_t i = 0; i < scene.movers.size(); ++i)
    {
        const Mover& mover = scene.movers[i];
        if (stillAsWalls && mover.script == Mover::kStill)
        {
            world.StaticBox("Still" + std::to_string(i), mover.position, mover.size);
            movers.push_back(-1);
        }
        else
            movers.push_back(world.KinematicBox("Mover" + std::to_string(i), mover.position, mover.size));
    }
    for (const Link& link : scene.links)
    {
        // -1 joins to the world itself. A mover replaced by a wall gives -1 too, so its joint
        // holds on to the fixed world in the same place.
        const int other = link.to == Link::kToBody ? link.other : link.to == Link::kToMover ? movers[size_t(link.other)] : -1;
        // A limb's swing axis: square to its twist axis.
        const Vector3f axis = Normalize(link.axis);
        // Crossed with x unless the twist axis lies within about 26 degrees of it (a cosine of
        // 0.9), where that product would be short and its direction poorly defined; then y is
        // used.
        const Vector3f swing = Normalize(Cross(axis, std::fabs(axis.x) < 0.9f ? Vector3f(1, 0, 0) : Vector3f(0, 1, 0)));
        switch (link.kind)
        {
            case Link::kBall:
                world.Join(kSceneBall, link.body, other, link.anchor, axis);
                break;
            case Link::kHinge:
                world.Join(kSceneHinge, link.body, other, link.anchor, axis);
                break;
            case Link::kWeld:
                world.Join(kSceneWeld, link.body, other, link.anchor, axis);
                break;
            case Link::kConfigurableHinge:
                world.Join(kSceneConfigurableHinge, link.body, other, link.anchor, axis);
                break;
            case Link::kLimb:
                world.JoinLimb(link.body, other, link.anchor, axis, swing, link.a, link.b, link.c, link.d);
                break;
            case Link::kSpring:
                // The settings are not passed in the order a to d here: c goes ahead of a and b.
                world.JoinSpring(link.body, other, link.anchor, 0.0f, link.c, link.a, link.b);
                break;
            case Link::kMotor:
                world.JoinMotor(link.body, other, link.anchor, axis, link.a, link.b);
                break;
            case Link::kSpringHinge:
                world.JoinSpringHinge(link.body, other, link.anchor, axis, link.a, link.b, link.c);
                break;
            case Link::kSlider:
                world.JoinSlideMotor(link.body, link.a, link.b);
                break;
            case Link::kKindCount:
                break;
        }
    }
    for (int i = 0; i < count; ++i)
    {
        const Body& body = scene.bodies[size_t(i)];
        if (body.velocity != Vector3f(0, 0, 0))
            world.SetVelocity(i, body.velocity);
        if (body.spin != Vector3f(0, 0, 0))
            world.SetAngularVelocity(i, body.spin);
    }

    const std::vector<Solid> statics = StaticSolids(scene);
    Run run;
    // Taken once the velocities are set, so the energy the scene is let go with does not count as
    // gained.
    run.start = world.StepEnergy(0.0f);
    std::vector<Vector3f> before(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        before[size_t(i)] = world.Position(i);
    for (int step = 0; step < scene.steps; ++step)
    {
        for (size_t i = 0; i < scene.movers.size(); ++i)
        {
            const Mover& mover = scene.movers[i];
            const int id = movers[i];
            // The time at the end of the coming step, because a moved kinematic body is told where
            // to arrive: step 0 aims one kSceneStep ahead.
            const float t = float(step + 1) * kSceneStep;
            if (id < 0)
                continue;
            // Targets are worked out from the starting pose, so rounding does not pile up over the
            // steps. A kPut mover with a period of 5 jumps at steps 5, 10 and 15 to one, two and
            // three ways from its start.
            if (mover.script == Mover::kMoved)
                world.MoveKinematic(id, mover.position + mover.way * t);
            else if (mover.script == Mover::kTurned)
                world.MoveKinematicPose(id, mover.position, AxisAngleToQuaternion(mover.axis, mover.spin * t));
            else if (mover.script == Mover::kPut && step > 0 && step % mover.period == 0)
                world.PutKinematic(id, mover.position + mover.way * float(step / mover.period), Quaternionf::identity(), true);
        }
        world.Step();
        // The peak over all steps is kept, so energy gained and lost again before the end still
        // counts.
        const float gain = Finite(world.StepEnergy(0.0f) - run.start);
        if (gain > run.gain)
        {
            run.gain = gain;
            run.gainStep = step;
        }
        for (int i = 0; i < count; ++i)
        {
            const Body& body = scene.bodies[size_t(i)];
            const Vector3f at = world.Position(i);
            const Quaternionf rotation = world.Rotation(i);
            const Vector3f half = HalfSize(body.shape);
            float drift = 0.0f;
            for (int corner = 0; corner < 8; ++corner)
            {
                // The bits of the number choose the signs: corner 5 is +x, -y, +z. Measuring
                // corners rather than the centre lets a body that tips or turns in place count as
                // moved.
                const Vector3f local((corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y, (corner & 4) ? half.z : -half.z);
                drift = std::max(drift, Finite(Magnitude(at + rotation * local - body.position - body.rotation * local)));
            }
            if (drift > run.drift)
            {
                run.drift = drift;
                run.driftStep = step;
            }
            // A body passes a wall where its centre crosses the wall's middle within its face.
            for (size_t w = 0; w < statics.size() && run.passStep < 0; ++w)
            {
                const Solid& wall = statics[w];
                const Vector3f half = wall.shape.size * 0.5f;
                // The wall's thinnest axis, whose middle plane a body has to cross; on a tie the
                // lower axis wins. The loop around this stops at the first passage, so a run
                // reports only one.
                int thin = 0;
                for (int k = 1; k < 3; ++k)
                    if (half[k] < half[thin])
                        thin = k;
                const Vector3f from = Conjugate(wall.rotation) * (before[size_t(i)] - wall.position);
                const Vector3f to = Conjugate(wall.rotation) * (at - wall.position);
                // A position that is no longer finite counts as having passed.
                bool through = !std::isfinite(to.x + to.y + to.z);
                if (!through && (from[thin] < 0.0f) != (to[thin] < 0.0f) && from[thin] != to[thin])
                {
                    // The share of the step's path at which the middle plane is met: from 0.3 to
                    // -0.1 it is 0.3 / 0.4 = 0.75. The point there must lie within the face on the
                    // other two axes, or the body went round the wall.
                    const float share = from[thin] / (from[thin] - to[thin]);
                    const Vector3f cross = from + (to - from) * share;
                    through = std::fabs(cross[(thin + 1) % 3]) <= half[(thin + 1) % 3] && std::fabs(cross[(thin + 2) % 3]) <= half[(thin + 2) % 3];
                }
                if (through)
                {
                    run.passStep = step;
                    run.passed = "body " + std::to_string(i) + (w == 0 && scene.ground ? " the ground" : " a wall");
                }
            }
            before[size_t(i)] = at;
        }
    }

    auto solidOf = [&](int id, const SceneShape& shape) {
        Solid solid;
        solid.shape = shape;
        solid.position = world.Position(id);
        solid.rotation = world.Rotation(id);
        return solid;
    };
    // Only the end of the run is measured, and only on request, since each pair tests many points.
    if (measureDepths)
    {
        std::vector<Solid> solids;
        for (int i = 0; i < count; ++i)
            solids.push_back(solidOf(i, scene.bodies[size_t(i)].shape));
        for (int i = 0; i < count; ++i)
        {
            for (int j = i + 1; j < count; ++j)
                if (!Joined(scene, i, Link::kToBody, j))
                {
                    run.depths.push_back(Finite(PairDepth(solids[size_t(i)], solids[size_t(j)])));
                    run.pairs.push_back("bodies " + std::to_string(i) + " and " + std::to_string(j));
                }
            for (size_t m = 0; m < scene.movers.size(); ++m)
                if (movers[m] >= 0 && !Joined(scene, i, Link::kToMover, int(m)))
                {
                    // Only the size is set, so this relies on the default shape being a box.
                    SceneShape box;
                    box.size = scene.movers[m].size;
                    run.depths.push_back(Finite(PairDepth(solids[size_t(i)], solidOf(movers[m], box))));
                    run.pairs.push_back("body " + std::to_string(i) + " and mover " + std::to_string(m));
                }
            for (size_t w = 0; w < statics.size(); ++w)
            {
                run.depths.push_back(Finite(PairDepth(solids[size_t(i)], statics[w])));
                run.pairs.push_back("body " + std::to_string(i) + (w == 0 && scene.ground ? " and the ground" : " and a wall"));
            }
        }
    }
    for (int i = 0; i < world.BoxCount(); ++i)
    {
        const Vector3f p = world.Position(i), v = world.Velocity(i), w = world.AngularVelocity(i);
        const Quaternionf q = world.Rotation(i);
        run.bits.insert(run.bits.end(), {p.x, p.y, p.z, q.x, q.y, q.z, q.w, v.x, v.y, v.z, w.x, w.y, w.z});
        if (i < count)
            run.ends.push_back(p);
    }
    return run;
}

SceneSettings SettingsOf(const Scene& scene)
{
    SceneSettings settings;
    settings.friction = scene.friction;
    settings.bounce = scene.bounce;
    return settings;
}

LibrarySceneSettings LibraryOf()
{
    LibrarySceneSettings settings;
    settings.sweeps = true;
    return settings;
}

Run RunOurs(const Scene& scene, bool stillAsWalls, bool measureDepths)
{
    // Declared before the world, so it is destroyed after it and covers the world's building and
    // teardown too.
    LogCapture quiet;
    EngineSceneWorld world(SettingsOf(scene));
    return RunIn(scene, world, stillAsWalls, measureDepths);
}

Run RunRaw(const Scene& scene, bool stillAsWalls, bool measureDepths)
{
    // Runs with the same friction and bounce as the engine's world, so a difference between the
    // two is not one of settings.
    LibrarySceneWorld world(SettingsOf(scene), LibraryOf());
    return RunIn(scene, world, stillAsWalls, measureDepths);
}

std::string Figure(float value)
{
    char buffer[32];
    // Four significant digits, for reading in a report; Numbers is the form that survives being
    // read back.
    std::snprintf(buffer, sizeof(buffer), "%.4g", double(value));
    return buffer;
}

float Apart(const Run& a, const Run& b)
{
    // Bodies are matched by index, and the farthest one counts.
    float most = 0.0f;
    for (size_t i = 0; i < a.ends.size() && i < b.ends.size(); ++i)
        most = std::max(most, Finite(Magnitude(a.ends[i] - b.ends[i])));
    return most;
}
}

bool Verdict::Any() const
{
    for (bool b : broken)
        if (b)
            return true;
    return false;
}

std::string Verdict::Report() const
{
    std::string text;
    for (int law = 0; law < kLawCount; ++law)
        if (broken[law])
            text += std::string("  breaks '") + kLawNames[law] + "': " + lines[law] + "\n";
    return text;
}

namespace
{
// A negative number asks for all laws. The first two runs are made in any case, but a repeat for
// kSameBits or the two runs beside walls for kStillKinematic only if that law is asked about,
// which spares ShrinkScene most of the work.
Verdict Judge(const Scene& scene, int only)
{
    Verdict verdict;
    auto asked = [only](Law law) { return only < 0 || only == law; };
    const bool depths = asked(kEndsDeeper);
    const Run ours = RunOurs(scene, false, depths);
    const Run raw = RunRaw(scene, false, depths);
    auto breaks = [&verdict](Law law, int step, const std::string& line) {
        verdict.broken[law] = true;
        verdict.step[law] = step;
        verdict.lines[law] = line;
    };

    // A scene of 200 J whose twin gains 0.5 J may gain 0.5 + 2 + 0.1 = 2.6 J. A twin that only
    // loses energy, or a negative start, counts as 0 and does not tighten the bound.
    const float bound = std::max(raw.gain, 0.0f) + kEnergyShare * std::max(ours.start, 0.0f) + kEnergyFloor;
    if (asked(kEnergy) && !(ours.gain <= bound))
        breaks(kEnergy, ours.gainStep,
            "gained " + Figure(ours.gain) + " J by step " + std::to_string(ours.gainStep) + " of " + Figure(ours.start) + " J, raw Bullet "
                + Figure(raw.gain) + " J, bound " + Figure(bound) + " J");
    // Asked only of scenes drawn or marked as resting; in a lively one, moving is no breach.
    if (asked(kStaysAtRest) && scene.atRest && !(ours.drift <= raw.drift + kRestDrift))
        breaks(kStaysAtRest, ours.driftStep,
            "a corner moved " + Figure(ours.drift) + " by step " + std::to_string(ours.driftStep) + ", raw Bullet's " + Figure(raw.drift)
                + ", bound " + Figure(raw.drift + kRestDrift));
    // The twin grants no allowance here: a passage breaks the law even if raw Bullet has one too,
    // which the report merely mentions.
    if (asked(kPassesWall) && ours.passStep >= 0)
        breaks(kPassesWall, ours.passStep,
            ours.passed + " at step " + std::to_string(ours.passStep) + (raw.passStep >= 0 ? " (raw Bullet's " + raw.passed + " too)" : ""));
    if (depths)
    {
        float worst = 0.0f;
        size_t at = 0;
        // Looks for the pair with the greatest excess over the twin, not the deepest one: 0.3
        // against the twin's 0.28 is within the bound, 0.1 against 0 is not.
        for (size_t p = 0; p < ours.depths.size() && p < raw.depths.size(); ++p)
            if (ours.depths[p] - raw.depths[p] > worst)
            {
                worst = ours.depths[p] - raw.depths[p];
                at = p;
            }
        if (worst > kDepthBeyond)
            breaks(kEndsDeeper, scene.steps,
                ours.pairs[at] + " end " + Figure(ours.depths[at]) + " deep, raw Bullet " + Figure(raw.depths[at]) + ", bound "
                    + Figure(raw.depths[at] + kDepthBeyond));
    }
    if (asked(kSameBits))
    {
        const Run again = RunOurs(scene, false, false);
        // Bytes are compared, so 0 and -0 differ and a NaN equals itself, the reverse of what ==
        // would say. The empty case is settled first, so memcmp is not handed the pointers of
        // empty vectors.
        const bool same = again.bits.size() == ours.bits.size()
            && (ours.bits.empty() || std::memcmp(again.bits.data(), ours.bits.data(), ours.bits.size() * sizeof(float)) == 0);
        if (!same)
            breaks(kSameBits, scene.steps, "a second run ends elsewhere");
    }
    bool still = false;
    for (const Mover& mover : scene.movers)
        still = still || mover.script == Mover::kStill;
    if (asked(kStillKinematic) && still && !scene.bodies.empty())
    {
        // Each world is compared with itself, once with the kinematic bodies and once with walls
        // in their place, so what counts is the change and not where the two worlds end.
        const float oursApart = Apart(ours, RunOurs(scene, true, false));
        const float rawApart = Apart(raw, RunRaw(scene, true, false));
        if (!(oursApart <= rawApart + kStillApart))
            breaks(kStillKinematic, scene.steps,
                "a body ends " + Figure(oursApart) + " from where it ends beside a wall in its place, raw Bullet's " + Figure(rawApart)
                    + ", bound " + Figure(rawApart + kStillApart));
    }
    return verdict;
}

void RemoveBody(Scene& scene, int body)
{
    scene.bodies.erase(scene.bodies.begin() + body);
    std::vector<Link> links;
    // Joints are copied so their indices can be edited. Those of the removed body are dropped and
    // higher indices move down by one: without body 1, a joint from 2 to 0 becomes one from 1 to
    // 0.
    for (Link link : scene.links)
    {
        if (link.body == body || (link.to == Link::kToBody && link.other == body))
            continue;
        if (link.body > body)
            --link.body;
        if (link.to == Link::kToBody && link.other > body)
            --link.other;
        links.push_back(link);
    }
    scene.links = links;
}

void RemoveMover(Scene& scene, int mover)
{
    scene.movers.erase(scene.movers.begin() + mover);
    std::vector<Link> links;
    // Only joints to movers are touched, since other means something else for the remaining
    // targets and the bodies keep their indices.
    for (Link link : scene.links)
    {
        if (link.to == Link::kToMover && link.other == mover)
            continue;
        if (link.to == Link::kToMover && link.other > mover)
            --link.other;
        links.push_back(link);
    }
    scene.links = links;
}
}

Verdict JudgeScene(const Scene& scene) { return Judge(scene, -1); }

// Greedy: the first cut that keeps the law broken is taken and the list of cuts is made anew,
// until none works. The scene given should break the law, because the step of its breach decides
// how far the run is shortened.
Scene ShrinkScene(const Scene& scene, Law law)
{
    Scene best = scene;
    auto fails = [law](const Scene& candidate) { return Judge(candidate, law).broken[law]; };
    for (bool changed = true; changed;)
    {
        changed = false;
        // Each cut is tried alone on a fresh copy of best and holds its index by value, so the
        // indices stay right while the list is in use.
        std::vector<std::function<void(Scene&)>> cuts;
        for (int i = int(best.movers.size()) - 1; i >= 0; --i)
            cuts.push_back([i](Scene& s) { RemoveMover(s, i); });
        for (int i = int(best.links.size()) - 1; i >= 0; --i)
            cuts.push_back([i](Scene& s) { s.links.erase(s.links.begin() + i); });
        for (int i = int(best.walls.size()) - 1; i >= 0; --i)
            cuts.push_back([i](Scene& s) { s.walls.erase(s.walls.begin() + i); });
        for (int i = int(best.bodies.size()) - 1; i >= 0; --i)
            cuts.push_back([i](Scene& s) { RemoveBody(s, i); });
        for (int i = int(best.bodies.size()) - 1; i >= 0; --i)
            cuts.push_back([i](Scene& s) { s.bodies[size_t(i)].spin = Vector3f(0, 0, 0); });
        const Verdict now = Judge(best, law);
        // A breach at step 7 needs 8 steps to be seen, and 9 leaves one to spare. The three laws
        // left out are judged at the end of the run, so their step says nothing about when things
        // went wrong.
        if (now.step[law] + 2 < best.steps && law != kEndsDeeper && law != kSameBits && law != kStillKinematic)
        {
            const int steps = now.step[law] + 2;
            cuts.push_back([steps](Scene& s) { s.steps = steps; });
        }
        for (const std::function<void(Scene&)>& cut : cuts)
        {
            Scene candidate = best;
            cut(candidate);
            bool standing = true;
            // Taking away what a resting body stands on would make it fall and break the law for a
            // new reason, so such a cut is passed over.
            for (const Body& body : candidate.bodies)
                standing = standing && (!candidate.atRest || Supported(body, candidate.bodies));
            // The texts tell whether the cut changed anything, such as a spin that was already 0.
            // Accepting an unchanged scene would set changed each time and the loop would never
            // end.
            if (standing && WriteScene(candidate) != WriteScene(best) && fails(candidate))
            {
                best = candidate;
                changed = true;
                break;
            }
        }
    }
    return best;
}

bool FuzzOne(const uint8_t* data, size_t size)
{
    Scene scene;
    if (!ReadScene(std::string(reinterpret_cast<const char*>(data), size), scene))
    {
        // Any other bytes are a seed.
        uint64_t seed = 1469598103934665603ull;
        // Each byte is mixed in by xor and multiplication, so both values and order count, and the
        // same bytes give the same seed. Empty input keeps the starting value and still draws a
        // scene.
        for (size_t i = 0; i < size; ++i)
            seed = (seed ^ data[i]) * 1099511628211ull;
        scene = DrawScene(seed);
    }
    const Verdict verdict = JudgeScene(scene);
    // A scene carrying a known number is still run and judged, but its breaches are not reported
    // as a failure.
    if (verdict.Any() && scene.known == 0)
    {
        // The scene is printed in the form ReadScene takes, so that part of the output can be fed
        // back in to repeat the failure.
        std::fprintf(stderr, "%s%s", WriteScene(scene).c_str(), verdict.Report().c_str());
        return false;
    }
    return true;
}
}
