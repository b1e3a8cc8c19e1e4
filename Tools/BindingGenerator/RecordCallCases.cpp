/*
 * Turns catalogue rows into the C# source of the class RecordCallCases. One pass over the rows
 * gathers which properties have a getter and which a setter; a second makes one or two Form values
 * for each built row that holds a record; WriteForm then writes each form as a Case function with
 * its delegate types. A form's position in the list is its number in the switch, the function name
 * and the delegate names alike. The helpers return fragments of C# text that WriteForm joins.
 */
#include "Tools/BindingGenerator/RecordCallCases.h"

#include "Tools/BindingGenerator/DeclaredCall.h"

#include <set>
#include <sstream>

namespace bindings
{
namespace
{
// A catalogue type as the test scripts, which have types of their own, must name it.
std::string Qualified(const std::string& type)
{
    // C# keywords must stay bare, as a namespace in front of one would not compile. A name that
    // neither this set nor the tests below know is taken for an engine type.
    static const std::set<std::string> keywords = {"void", "bool", "byte", "char", "short", "int", "float", "double",
                                                   "string", "object"};
    // Array brackets come off first, so that the element type alone is looked up, and go back at
    // the end: "Vector3[]" gives "HalvoEngine.Vector3[]", while "byte[][]" stays as it is.
    std::string base = type, suffix;
    while (base.size() > 2 && base.compare(base.size() - 2, 2, "[]") == 0)
    {
        base.resize(base.size() - 2);
        suffix += "[]";
    }
    if (keywords.count(base) != 0)
        return base + suffix;
    if (base == "Type" || base == "IntPtr")
        return "System." + base + suffix;
    if (base == "IEnumerator")
        return "System.Collections." + base + suffix;
    return "HalvoEngine." + base + suffix;
}

// The receiver counts only for an instance call: a static member of a record's class needs a
// record among its parameters or as its result to get a case.
bool HoldsRecord(const InternalCall& call)
{
    if (IsRecord(call.signature.returnType))
        return true;
    for (const Parameter& p : call.signature.parameters)
        if (IsRecord(p.type))
            return true;
    return !call.isStatic && IsRecord(call.className);
}

// One way a script reaches a call: the property's accessor, the internal call itself, or the member
// of the plain name that forwards to it.
struct Form
{
    // Points into the vector given to WriteRecordCallCases, whose forms are local and so do not
    // outlive it.
    const InternalCall* call = nullptr;
    std::string kind;     // "accessor", "internal call" or "forwarder"
    std::string method;   // the method's name in its class
    bool isStatic = false;
    std::vector<Parameter> parameters; // without the receiver of an instance method
    std::string returnType;
    std::string property; // the property an accessor belongs to, and a setter's read back
    bool setter = false;
    bool readable = false; // the property has a getter to read a setter's value back
    bool writable = false; // the property has a setter to give a getter a value to read
};

std::string Owner(const Form& form) { return Qualified(form.call->className); }

// "T0 p0 = (T0)a[0];" for each argument, the call's argument list, and the values written back.
struct Unpacked
{
    std::string declarations, arguments, writeBack;
};

// Starts at parameter `first` but keeps each one's own index, so p1 is read from a[1] even when p0
// is left out. For (ref Vector3 v, out float d) from 0, the arguments are "ref p0, out p1", p1 is
// declared without a value, and both are written back to a[0] and a[1].
Unpacked Unpack(const std::vector<Parameter>& parameters, size_t first)
{
    Unpacked u;
    for (size_t i = first; i < parameters.size(); ++i)
    {
        const Parameter& p = parameters[i];
        const std::string type = Qualified(p.type), name = "p" + std::to_string(i);
        if (p.modifier == "out")
            u.declarations += type + " " + name + "; ";
        else
            u.declarations += type + " " + name + " = (" + type + ")a[" + std::to_string(i) + "]; ";
        if (!u.arguments.empty())
            u.arguments += ", ";
        u.arguments += (p.modifier.empty() ? "" : p.modifier + " ") + name;
        if (!p.modifier.empty())
            u.writeBack += "a[" + std::to_string(i) + "] = " + name + "; ";
    }
    return u;
}

// The receiver's text, if there is one, opens the list, and the comma test then sets it off from
// the first parameter.
std::string DelegateParameters(const std::vector<Parameter>& parameters, size_t first, const std::string& receiver)
{
    std::string text = receiver;
    for (size_t i = first; i < parameters.size(); ++i)
    {
        const Parameter& p = parameters[i];
        if (!text.empty())
            text += ", ";
        text += (p.modifier.empty() ? "" : p.modifier + " ") + Qualified(p.type) + " p" + std::to_string(i);
    }
    return text;
}

// The body of a lambda that makes the call through `callee` and gives its result, boxed.
std::string CallBody(const Form& form, const std::string& callee, const Unpacked& u)
{
    // The result waits in r until the ref and out values are written back, since the return must
    // come last. A void call returns null because the lambda has to give an object either way.
    const bool returns = form.returnType != "void";
    return "{ " + u.declarations + (returns ? "object r = " : "") + callee + "(" + u.arguments + "); " + u.writeBack +
           "return " + (returns ? "r" : "null") + "; }";
}

void WriteForm(std::ostringstream& o, const Form& form, size_t index)
{
    const InternalCall& call = *form.call;
    const std::string owner = Owner(form), n = std::to_string(index), ret = Qualified(form.returnType);
    // An open delegate of an instance method takes the receiver as its first parameter, and C#
    // wants that by reference when the receiver is a value type.
    const bool valueOwner = IsRecord(call.className);
    o << "    // " << call.managedName << ", " << form.kind << "\n";
    const std::string receiver = form.isStatic ? "" : (valueOwner ? "ref " : "") + owner + " self";
    o << "    public delegate " << ret << " Open" << n << "(" << DelegateParameters(form.parameters, 0, receiver) << ");\n";
    // A closed delegate has its first argument bound already: the receiver of an instance method,
    // or the first parameter of a static one. A static method without parameters has nothing to
    // bind, so it gets no Closed type.
    const bool closable = !form.isStatic || !form.parameters.empty();
    if (closable)
        o << "    public delegate " << ret << " Closed" << n << "("
          << DelegateParameters(form.parameters, form.isStatic ? 1 : 0, "") << ");\n";
    o << "    static RecordCall Case" << n << "()\n    {\n";
    o << "        RecordCall c = new RecordCall(\"" << call.managedName << "\", \"" << form.kind << "\", typeof(" << owner
      << "), \"" << form.method << "\", " << (form.isStatic ? "true" : "false") << ", new Type[] {";
    // Reflection matches a method by its exact parameter types, and a ref or out parameter has the
    // by-reference type.
    for (size_t i = 0; i < form.parameters.size(); ++i)
    {
        const Parameter& p = form.parameters[i];
        o << (i ? ", " : " ") << "typeof(" << Qualified(p.type) << ")" << (p.modifier.empty() ? "" : ".MakeByRefType()");
    }
    o << (form.parameters.empty() ? "" : " ") << "}, new bool[] {";
    // Both ref and out give the same by-reference type above, so these flags tell them apart.
    for (size_t i = 0; i < form.parameters.size(); ++i)
        o << (i ? ", " : " ") << (form.parameters[i].modifier == "out" ? "true" : "false");
    o << (form.parameters.empty() ? "" : " ") << "});\n";

    // The plain call, as a script writes it.
    const Unpacked all = Unpack(form.parameters, 0);
    o << "        c.direct = (self, a) => ";
    // C# does not let source call a get_ or set_ accessor method by name, so the plain call uses
    // property syntax.
    if (form.kind == "accessor")
    {
        const std::string target = form.isStatic ? owner : "((" + owner + ")self)";
        if (form.setter)
            o << "{ " << target << "." << form.property << " = (" << Qualified(form.parameters[0].type) << ")a[0]; return null; };\n";
        else
            o << "{ return " << target << "." << form.property << "; };\n";
    }
    else if (!form.isStatic)
        o << CallBody(form, "((" + owner + ")self)." + form.method, all) << ";\n";
    else
        o << CallBody(form, owner + "." + form.method, all) << ";\n";

    // Through a delegate of the method, open and closed.
    if (form.isStatic)
        o << "        c.open = typeof(Open" << n << ");\n        c.viaOpen = (d, self, a) => "
          << CallBody(form, "((Open" + n + ")d)", all) << ";\n";
    else
    {
        // The receiver goes in front of the arguments. A record is first unboxed into the local s,
        // because ref needs a variable and a cast is not one.
        Unpacked withReceiver = all;
        const std::string self = valueOwner ? "ref s" : "(" + owner + ")self";
        withReceiver.arguments = self + (all.arguments.empty() ? "" : ", " + all.arguments);
        if (valueOwner)
            withReceiver.declarations = owner + " s = (" + owner + ")self; " + withReceiver.declarations;
        o << "        c.open = typeof(Open" << n << ");\n        c.viaOpen = (d, self, a) => "
          << CallBody(form, "((Open" + n + ")d)", withReceiver) << ";\n";
    }
    // For a static method a[0] is the bound argument, so unpacking starts at a[1].
    if (closable)
        o << "        c.closed = typeof(Closed" << n << ");\n        c.viaClosed = (d, a) => "
          << CallBody(form, "((Closed" + n + ")d)", Unpack(form.parameters, form.isStatic ? 1 : 0)) << ";\n";

    // A setter's effect can be read back only through a getter; without one, just the property's
    // name is written.
    if (form.setter && form.readable)
    {
        const std::string target = call.isStatic ? owner : "((" + owner + ")t)";
        o << "        c.property = \"" << form.property << "\";\n";
        o << "        c.read = t => " << target << "." << form.property << ";\n";
    }
    else if (!form.property.empty())
        o << "        c.property = \"" << form.property << "\";\n";
    if (!form.setter && form.writable)
    {
        // Asks the catalogue row, not the form, whether the property is static: an internal call's
        // form takes its flag from DeclareInternalCall, and so may differ. The cast likewise uses
        // the row's return type.
        const std::string target = call.isStatic ? owner : "((" + owner + ")t)";
        o << "        c.write = (t, v) => { " << target << "." << form.property << " = (" << Qualified(call.signature.returnType)
          << ")v; };\n";
    }
    o << "        c.setter = " << (form.setter ? "true" : "false") << ";\n";
    o << "        return c;\n    }\n";
}
} // namespace

std::string WriteRecordCallCases(const std::vector<InternalCall>& calls)
{
    // Filled from the whole catalogue before any form is made, so that a setter finds its getter
    // whichever row comes first. Keys look like "Transform::position", the four-letter prefix cut
    // off.
    std::set<std::string> getters, setters;
    for (const InternalCall& call : calls)
    {
        if (StartsWith(call.member, "get_"))
            getters.insert(call.className + "::" + call.member.substr(4));
        if (StartsWith(call.member, "set_"))
            setters.insert(call.className + "::" + call.member.substr(4));
    }

    std::vector<Form> forms;
    for (const InternalCall& call : calls)
    {
        // The signature test comes before HoldsRecord, so no "?" type reaches the generated text.
        if (!call.IsBuilt() || !call.signature.known || call.member == ".ctor" || !HoldsRecord(call))
            continue;
        const Signature& s = call.signature;
        const DeclaredCall declared = DeclareInternalCall(call);
        // The internal call itself, as the engine assembly declares it.
        Form inner;
        inner.call = &call;
        inner.kind = "internal call";
        inner.method = call.member;
        inner.isStatic = declared.isStatic;
        inner.parameters = declared.parameters;
        inner.returnType = declared.returnType;
        const bool get = StartsWith(call.member, "get_"), set = StartsWith(call.member, "set_");
        if (get || set)
        {
            // The property's accessor, as scripts reach it.
            const std::string property = call.member.substr(4);
            Form accessor;
            accessor.call = &call;
            accessor.kind = "accessor";
            accessor.method = call.member;
            accessor.isStatic = call.isStatic;
            accessor.property = property;
            accessor.setter = set;
            accessor.readable = getters.count(call.className + "::" + property) != 0;
            accessor.writable = setters.count(call.className + "::" + property) != 0;
            accessor.returnType = get ? s.returnType : "void";
            // A setter's value is its last parameter, so its signature must have at least one.
            if (set)
                accessor.parameters.push_back({"", s.parameters.back().type, "value"});
            forms.push_back(accessor);
            // The accessor form is kept for each property row here; the internal call gets a
            // second form only where IsRecordAccessor holds.
            if (!IsRecordAccessor(call))
                continue;
            // The internal call carries the property too, so its case can be read back or primed
            // like the accessor's.
            inner.property = property;
            inner.setter = set;
            inner.readable = accessor.readable;
            inner.writable = accessor.writable;
            forms.push_back(inner);
            continue;
        }
        forms.push_back(inner);
        if (!call.declared)
            continue;
        // The member of the plain name that forwards to it.
        Form forwarder;
        forwarder.call = &call;
        forwarder.kind = "forwarder";
        // Drops a prefix of 14 characters; substr throws if the member is shorter than that.
        forwarder.method = call.member.substr(14);
        const bool instance = !s.parameters.empty() && s.parameters[0].name == "self";
        // A void call that ends in an out parameter returns that value from its forwarder. With
        // (self, ref Vector3 v, out Quaternion q), the loop below runs from 1 to below 2, giving
        // an instance method that takes v and returns a Quaternion.
        const bool returnsOut = s.returnType == "void" && !s.parameters.empty() && s.parameters.back().modifier == "out";
        forwarder.isStatic = !instance;
        forwarder.returnType = returnsOut ? s.parameters.back().type : s.returnType;
        // A ref is dropped here and only out is kept, so the forwarder takes such a parameter by
        // value.
        for (size_t i = instance ? 1 : 0; i < s.parameters.size() - (returnsOut ? 1 : 0); ++i)
            forwarder.parameters.push_back({s.parameters[i].modifier == "out" ? "out" : "", s.parameters[i].type, s.parameters[i].name});
        forms.push_back(forwarder);
    }

    std::ostringstream o;
    o << "// Generated by halvo-bindgen from Runtime/Export/InternalCalls.tsv: edit the catalogue, not this file.\n"
      << "using System;\n\n"
      << "// Every internal call whose arguments or result hold a record, each way a script reaches it: the\n"
      << "// property's accessor, and the internal call itself. RecordCallPaths calls each case every way.\n"
      << "public static partial class RecordCallCases\n{\n";
    // The count, the switch and the functions below all run over the same list, so indices 0 to
    // kCount - 1 have a case and others give null.
    o << "    public const int kCount = " << forms.size() << ";\n\n";
    o << "    public static RecordCall Get(int index)\n    {\n        switch (index)\n        {\n";
    for (size_t i = 0; i < forms.size(); ++i)
        o << "        case " << i << ": return Case" << i << "();\n";
    o << "        default: return null;\n        }\n    }\n\n";
    for (size_t i = 0; i < forms.size(); ++i)
        WriteForm(o, forms[i], i);
    o << "}\n";
    return o.str();
}

} // namespace bindings
