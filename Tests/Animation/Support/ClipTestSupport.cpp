/*
 * Builds animation clips for tests and prints them as text. NewFixtureClip starts from NewClip and
 * fills it through SetCurve and AddEvent with curves and events that differ in wrap codes, key
 * times and slopes. Describe writes a clip's contents in a fixed order, so two clips can be
 * compared as strings. Clips are returned as raw pointers and nothing here destroys them, so that
 * falls to the caller.
 */
#include "Tests/Animation/Support/ClipTestSupport.h"

#include "Runtime/Utilities/Word.h"

#include <limits>
#include <sstream>

namespace
{
// An infinite slope marks a step: the value holds until the next key instead of being
// interpolated.
const float kStep = std::numeric_limits<float>::infinity();

// Keys written with only a time and a value leave their slopes to KeyframeTpl's defaults.
AnimationCurve FloatCurve(std::initializer_list<KeyframeTpl<float>> keys, int preWrap, int postWrap)
{
    AnimationCurve curve;
    for (const KeyframeTpl<float>& key : keys)
        curve.AddKey(key);
    curve.SetPreInfinity(preWrap);
    curve.SetPostInfinity(postWrap);
    return curve;
}

std::string Number(float value)
{
    // Nine significant digits are enough to tell any two finite floats apart, so differing values
    // do not print alike; 0.1f comes out as 0.100000001.
    return Format("%.9g", double(value));
}

template <class T>
std::string Values(const T& value)
{
    std::string text;
    for (int k = 0; k < CurveValue<T>::kComponents; ++k)
        text += (k > 0 ? "," : "") + Number(CurveValue<T>::Component(value, k));
    return text;
}

template <class T>
void DescribeCurve(const AnimationCurveTpl<T>& curve, std::ostringstream& out)
{
    out << " wrap " << curve.GetPreInfinityCode() << "/" << curve.GetPostInfinityCode() << " keys";
    for (const KeyframeTpl<T>& key : curve.GetKeys())
        out << " [" << Number(key.time) << " " << Values(key.value) << " " << Values(key.inSlope) << " " << Values(key.outSlope) << "]";
    out << "\n";
}
} // namespace

namespace ClipTest
{
AnimationClip* NewClip(const std::string& name)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID(AnimationClip)));
    clip->Reset();
    clip->SetName(name);
    return clip;
}

AnimationClip* NewFixtureClip(const std::string& name, PPtr<MonoScript> firstScript, PPtr<MonoScript> secondScript)
{
    AnimationClip* clip = NewClip(name);
    clip->SetSampleRate(30.0f);
    const PPtr<MonoScript> none;
    // A rotation of the root about y, put together from its four components.
    const AnimationCurve spin[] = {
        FloatCurve({{0.0f, 0.0f}, {1.0f, 0.0f}}, kWrapRepeat, kWrapRepeat),
        FloatCurve({{0.0f, 0.0f}, {0.5f, 0.7071068f, 1.2f, 1.2f}, {1.0f, 1.0f}}, kWrapRepeat, kWrapRepeat),
        FloatCurve({{0.0f, 0.0f}, {1.0f, 0.0f}}, kWrapRepeat, kWrapRepeat),
        FloatCurve({{0.0f, 1.0f}, {0.5f, 0.7071068f, -1.2f, -1.2f}, {1.0f, 0.0f}}, kWrapRepeat, kWrapRepeat),
    };
    // The names follow spin's order x, y, z, w. At time 0.5 both y and w are 0.7071068, a turn of
    // 90 degrees; at time 1 y is 1 and w is 0, which is 180 degrees.
    const char* spinAttributes[] = {"m_LocalRotation.x", "m_LocalRotation.y", "m_LocalRotation.z", "m_LocalRotation.w"};
    for (int k = 0; k < 4; ++k)
        clip->SetCurve("", ClassID(Transform), none, spinAttributes[k], &spin[k]);
    // A second rotation on a child, ping-ponging, with only its w keyed.
    const AnimationCurve nod = FloatCurve({{0.0f, 1.0f}, {2.0f, -1.0f}}, kWrapBounce, kWrapBounce);
    // Named without the m_ prefix, unlike the spin above, so both spellings go through SetCurve.
    clip->SetCurve("Body/Head", ClassID(Transform), none, "localRotation.w", &nod);
    // A position that steps in x and glides in y, and a scale held at both ends.
    const AnimationCurve stepX = FloatCurve({{0.0f, 0.0f, 0.0f, kStep}, {1.0f, 2.0f}, {2.0f, -1.0f, kStep, 0.0f}},
        kWrapStopAtEnd, kWrapStopAtEnd);
    const AnimationCurve glideY = FloatCurve({{0.0f, 1.0f, 0.5f, 0.5f}, {1.5f, 3.0f, -0.25f, -0.25f}}, kWrapStopAtEnd, kWrapStopAtEnd);
    // The x curve has keys at 0, 1 and 2, y at 0 and 1.5, and z has none, although a position
    // record holds whole vectors; the key times of the axes do not line up.
    clip->SetCurve("Body", ClassID(Transform), none, "m_LocalPosition.x", &stepX);
    clip->SetCurve("Body", ClassID(Transform), none, "localPosition.y", &glideY);
    const AnimationCurve grow = FloatCurve({{0.25f, 1.0f}, {1.75f, 2.5f}}, kWrapHoldLast, kWrapHoldLast);
    clip->SetCurve("Body", ClassID(Transform), none, "m_LocalScale.z", &grow);
    // Float curves: a transform property outside the three families, a light's intensity and the
    // same field of two scripts.
    const AnimationCurve turn = FloatCurve({{0.0f, 0.0f}, {3.0f, 90.0f}}, kWrapRepeat, kWrapStopAtEnd);
    clip->SetCurve("", ClassID(Transform), none, "m_LocalEulerAngles.x", &turn);
    // The codes before and after the keys differ, so a mix-up of the two would show in the pair
    // that Describe prints.
    const AnimationCurve flicker = FloatCurve({{0.0f, 1.0f}, {0.1f, 0.0f, kStep, kStep}, {2.5f, 1.0f}}, kWrapBounce, kWrapRepeat);
    clip->SetCurve("Lamp", ClassID(Light), none, "m_Intensity", &flicker);
    // The first key sits before time zero, so code that assumes a start at 0 would miss it.
    const AnimationCurve speed = FloatCurve({{-0.5f, 4.0f}, {1.0f, 8.0f}}, kWrapStopAtEnd, kWrapStopAtEnd);
    clip->SetCurve("Body", ClassID(MonoBehaviour), firstScript, "speed", &speed);
    // The two curves differ in nothing but the script, so the script has to count when telling
    // them apart.
    clip->SetCurve("Body", ClassID(MonoBehaviour), secondScript, "speed", &speed);

    // Given out of time order and with two events at 0.25, so that insertion order, time order and
    // ties can be told apart.
    const struct
    {
        float time;
        const char* function;
        const char* data;
        int options;
    } events[] = {{0.25f, "Footstep", "left", 0}, {1.5f, "Footstep", "right", 1}, {0.25f, "Breathe", "", 2}, {3.0f, "Done", "all", 0}};
    for (const auto& e : events)
    {
        AnimationEvent event;
        event.time = e.time;
        event.functionName = e.function;
        event.data = e.data;
        event.messageOptions = e.options;
        clip->AddEvent(event);
    }
    return clip;
}

std::string Describe(AnimationClip& clip)
{
    std::ostringstream out;
    out << "clip '" << clip.GetName() << "' at " << Number(clip.GetSampleRate()) << " per second\n";
    for (const AnimationClip::QuaternionCurve& record : clip.GetRotationCurves())
    {
        out << "rotation '" << record.path << "'";
        DescribeCurve(record.curve, out);
    }
    for (const AnimationClip::Vector3Curve& record : clip.GetPositionCurves())
    {
        out << "position '" << record.path << "'";
        DescribeCurve(record.curve, out);
    }
    for (const AnimationClip::Vector3Curve& record : clip.GetScaleCurves())
    {
        out << "scale '" << record.path << "'";
        DescribeCurve(record.curve, out);
    }
    for (const AnimationClip::FloatCurve& record : clip.GetFloatCurves())
    {
        // A script that resolves to an object prints by name; otherwise its instance ID is
        // printed, so an unresolved reference still shows in the text.
        const Object* script = Object::IDToPointer(record.script.GetInstanceID());
        out << "float '" << record.path << "' " << record.attribute << " class " << record.classID << " script "
            << (script != nullptr ? script->GetName() : std::to_string(record.script.GetInstanceID()));
        DescribeCurve(record.curve, out);
    }
    // Events print in the order the clip keeps them, so a change of order changes the text.
    for (const AnimationEvent& event : clip.GetEvents())
        out << "event " << Number(event.time) << " " << event.functionName << " '" << event.data << "' " << event.messageOptions << "\n";
    return out.str();
}
}
