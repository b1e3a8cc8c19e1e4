#include "Tools/BindingGenerator/DeclaredCall.h"

#include <set>

namespace bindings
{

// The engine's value types that cross to native code as records: a copy of their fields, which
// the bindings take as the engine's own vectors, colours, matrices and settings. Enumerations
// cross as numbers and are not among them.
bool IsRecord(const std::string& type)
{
    static const std::set<std::string> records = {"BoneWeight", "Bounds", "Color", "JointDrive", "JointLimits",
        "JointMotor", "JointSpring", "Keyframe", "LayerMask", "Matrix4x4", "NetworkPlayer", "NetworkViewID",
        "Particle", "Plane", "Quaternion", "Ray", "RaycastHit", "Rect", "Resolution", "SoftJointLimit", "Vector2",
        "Vector3", "Vector4", "WheelFrictionCurve", "WheelHit", "iPhoneAccelerationEvent", "iPhoneTouch"};
    return records.count(type) != 0;
}

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string FreeName(const std::vector<Parameter>& parameters, std::string name)
{
    for (bool taken = true; taken;)
    {
        taken = false;
        for (const Parameter& p : parameters)
            taken = taken || p.name == name;
        if (taken)
            name += "_";
    }
    return name;
}

bool IsRecordAccessor(const InternalCall& call)
{
    if (StartsWith(call.member, "get_"))
        return IsRecord(call.signature.returnType);
    const std::vector<Parameter>& parameters = call.signature.parameters;
    return StartsWith(call.member, "set_") && !parameters.empty() && parameters.back().modifier.empty() &&
           IsRecord(parameters.back().type);
}

DeclaredCall DeclareInternalCall(const InternalCall& call)
{
    DeclaredCall d;
    const Signature& s = call.signature;
    const bool getter = StartsWith(call.member, "get_");
    if (IsRecordAccessor(call))
    {
        const std::string type = getter ? s.returnType : s.parameters.back().type;
        d.isStatic = true;
        d.returnType = "void";
        // The receiver of a record's own member is that record, by reference too.
        if (!call.isStatic)
            d.parameters.push_back({IsRecord(call.className) ? "ref" : "", call.className, "self"});
        d.parameters.push_back({getter ? "out" : "ref", type, "value"});
        if (getter)
            d.recordResult = true;
        else
            d.recordParameters = call.isStatic ? 1u : 2u;
        return d;
    }
    d.isStatic = call.isStatic;
    d.returnType = s.returnType;
    // The native function takes an instance call's receiver first.
    const size_t first = call.isStatic ? 0 : 1;
    for (size_t i = 0; i < s.parameters.size(); ++i)
    {
        Parameter p = s.parameters[i];
        if (p.modifier.empty() && IsRecord(p.type))
        {
            p.modifier = "ref";
            d.recordParameters |= 1u << (first + i);
        }
        d.parameters.push_back(p);
    }
    if (IsRecord(s.returnType))
    {
        d.parameters.push_back({"out", s.returnType, FreeName(s.parameters, "result")});
        d.returnType = "void";
        d.recordResult = true;
    }
    return d;
}

} // namespace bindings
