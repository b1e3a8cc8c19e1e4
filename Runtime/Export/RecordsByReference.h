#pragma once
// The registered function of a call that hands records across by reference: the bindings take and
// give records (vectors, colours, matrices, joint settings) by value, but the runtime passes a
// record to an internal call in different registers depending on who calls (compiled script code
// by its managed convention, reflection and a delegate's DynamicInvoke by the platform's C
// convention), and returns one differently again. So those calls take each record argument by
// reference and write a record result through a trailing pointer, and this adapter hands them on:
// the binding's parameter i is a record when bit i of Records is set, and WritesResult says
// whether its result goes through the pointer. The generated binding units register such calls
// through it.
#include <cstddef>
#include <type_traits>
#include <utility>

namespace record_crossing
{
template <class T, bool IsRecord>
struct Argument
{
    using Passed = T;
    static T Take(T value) { return value; }
};

template <class T>
struct Argument<T, true>
{
    using Record = std::remove_cv_t<std::remove_reference_t<T>>;
    static_assert(std::is_class<Record>::value, "a record crosses by reference, a number by value");
    using Passed = const Record*;
    static const Record& Take(const Record* value) { return *value; }
};

template <class Function, auto Binding, unsigned Records, bool WritesResult, class Indices>
struct Adapter;

template <class R, class... A, auto Binding, unsigned Records, size_t... I>
struct Adapter<R(A...), Binding, Records, false, std::index_sequence<I...>>
{
    static R Call(typename Argument<A, ((Records >> I) & 1u) != 0>::Passed... arguments)
    {
        return Binding(Argument<A, ((Records >> I) & 1u) != 0>::Take(arguments)...);
    }
};

template <class R, class... A, auto Binding, unsigned Records, size_t... I>
struct Adapter<R(A...), Binding, Records, true, std::index_sequence<I...>>
{
    static_assert(std::is_class<R>::value, "only a record result is written through a pointer");
    static void Call(typename Argument<A, ((Records >> I) & 1u) != 0>::Passed... arguments, R* result)
    {
        *result = Binding(Argument<A, ((Records >> I) & 1u) != 0>::Take(arguments)...);
    }
};

template <class Pointer>
struct FunctionOf;

template <class R, class... A>
struct FunctionOf<R (*)(A...)>
{
    using Type = R(A...);
    static constexpr size_t kArity = sizeof...(A);
};
} // namespace record_crossing

template <auto Binding, unsigned Records, bool WritesResult>
using RecordsByReference = record_crossing::Adapter<typename record_crossing::FunctionOf<decltype(Binding)>::Type, Binding,
    Records, WritesResult, std::make_index_sequence<record_crossing::FunctionOf<decltype(Binding)>::kArity>>;
