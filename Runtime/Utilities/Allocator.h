#pragma once
// The container allocator of engine arrays, tagged with the memory category they belong to.
#include <cstddef>
#include <cstdlib>

enum class AllocId
{
    Animation,
    AudioData,
    Geometry,
    GeometryTemp,
    SerializationTemp,
};

// Standard container allocator whose category, alignment and allocation type are part of
// the container's type, so arrays of different categories never mix; memory itself comes
// straight from the C heap.
template <class T, AllocId kCategory, int kAlignment = 4, int kAllocType = 1>
class Allocator
{
    // malloc only guarantees max_align_t; a more strictly aligned element would be misplaced.
    static_assert(alignof(T) <= alignof(std::max_align_t), "Allocator cannot align beyond max_align_t");

public:
    typedef T value_type;
    typedef T* pointer;
    typedef const T* const_pointer;
    typedef T& reference;
    typedef const T& const_reference;
    typedef size_t size_type;
    typedef std::ptrdiff_t difference_type;
    template <class U> struct rebind { typedef Allocator<U, kCategory, kAlignment, kAllocType> other; };

    static constexpr AllocId kMemoryCategory = kCategory;
    static constexpr int kMemoryAlignment = kAlignment;
    static constexpr int kMemoryAllocType = kAllocType;

    Allocator() noexcept {}
    template <class U> Allocator(const Allocator<U, kCategory, kAlignment, kAllocType>&) noexcept {}

    T* allocate(size_t n) { return static_cast<T*>(std::malloc(n * sizeof(T))); }
    void deallocate(T* p, size_t) { std::free(p); }

    template <class U> bool operator==(const Allocator<U, kCategory, kAlignment, kAllocType>&) const noexcept { return true; }
    template <class U> bool operator!=(const Allocator<U, kCategory, kAlignment, kAllocType>&) const noexcept { return false; }
};
