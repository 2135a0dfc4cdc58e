// The arithmetic settings, return stack and array access of translated code.
#include "runtime/core/program.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "runtime/core/lifecycle.h"
#include "runtime/platform/arithmetic.h"

namespace {

struct ReturnStack {
    std::vector<int32_t> points;
    int32_t capacity = 0;
};

ReturnStack return_stack;

}  // namespace

void select_extended_precision() {
    platform_select_extended_precision();
}

void install_arithmetic_fault_handler() {
    platform_trap_arithmetic_faults(&arithmetic_fault);
}

void return_stack_init() {
    return_stack.points.clear();
    return_stack.points.reserve(RETURN_STACK_FIRST_CAPACITY);
    return_stack.capacity = RETURN_STACK_FIRST_CAPACITY;
}

void return_stack_push(int32_t return_point) {
    if (static_cast<int32_t>(return_stack.points.size()) == return_stack.capacity) {
        // The capacity is a signed 32-bit count; doubling past its range is out of stack.
        if (return_stack.capacity > std::numeric_limits<int32_t>::max() / 2) {
            critical_error(ERROR_OUT_OF_STACK_SPACE);
        }
        const int32_t doubled = return_stack.capacity * 2;
        try {
            return_stack.points.reserve(doubled);
        } catch (...) {
            critical_error(ERROR_OUT_OF_STACK_SPACE);
        }
        return_stack.capacity = doubled;
    }
    return_stack.points.push_back(return_point);
}

int32_t return_stack_pop() {
    if (return_stack.points.empty()) {
        raise_error(ERROR_RETURN_WITHOUT_GOSUB);
        return 0;
    }
    const int32_t point = return_stack.points.back();
    return_stack.points.pop_back();
    return point;
}

int32_t return_stack_depth() {
    return static_cast<int32_t>(return_stack.points.size());
}

namespace {

// The records of dimensions 2 onwards, which follow the descriptor in variable memory.
const ArrayDimension* later_dimensions(const ArrayDescriptor& array) {
    return reinterpret_cast<const ArrayDimension*>(reinterpret_cast<const uint8_t*>(&array) +
                                                   sizeof(ArrayDescriptor));
}

// The number of elements the counts multiply to, or -1 when that is more than a signed
// 32-bit count holds. An empty dimension empties the array however large the others are,
// and an array of no dimensions has no elements.
int64_t element_count_of(std::span<const ArrayDimension> dimensions) {
    if (dimensions.empty()) return 0;
    for (const ArrayDimension& d : dimensions) {
        if (d.count == 0) return 0;
    }
    int64_t product = 1;
    for (const ArrayDimension& d : dimensions) {
        // Checked after every step, the product stays far inside 64 bits.
        product *= d.count;
        if (product > std::numeric_limits<int32_t>::max()) return -1;
    }
    return product;
}

}  // namespace

ArrayDescriptor* array_new(std::span<const ArrayDimension> dimensions, int32_t element_size) {
    // A refused shape leaves an array of no dimensions, which every index and bound misses.
    std::span<const ArrayDimension> shape = dimensions;
    if (shape.empty() || shape.size() > static_cast<size_t>(ARRAY_MAX_DIMENSIONS)) {
        raise_error(ERROR_SUBSCRIPT_OUT_OF_RANGE);
        shape = {};
    }
    ArrayDimension kept[ARRAY_MAX_DIMENSIONS];
    for (size_t d = 0; d < shape.size(); ++d) {
        kept[d] = shape[d];
        if (kept[d].count < 0) {
            raise_error(ERROR_SUBSCRIPT_OUT_OF_RANGE);
            kept[d].count = 0;
        }
    }
    const std::span<const ArrayDimension> checked(kept, shape.size());

    // Every size is known to fit before any byte is taken. An empty array still has one
    // element's storage: a failed index names element 0.
    const int64_t element_count = element_count_of(checked);
    const int64_t bytes =
        element_count < 0 ? -1 : std::max<int64_t>(element_count, 1) * element_size;
    if (element_size <= 0 || bytes < 0 || bytes > std::numeric_limits<int32_t>::max()) {
        critical_error(CRITICAL_VARIABLE_MEMORY);
    }
    const size_t later_count = checked.size() > 1 ? checked.size() - 1 : 0;
    const auto descriptor_bytes =
        static_cast<int32_t>(sizeof(ArrayDescriptor) + later_count * sizeof(ArrayDimension));
    uint8_t* storage = variable_alloc_aligned(descriptor_bytes, alignof(ArrayDescriptor));
    auto* array = new (storage) ArrayDescriptor{};
    if (later_count > 0) {
        std::copy(checked.begin() + 1, checked.end(),
                  reinterpret_cast<ArrayDimension*>(storage + sizeof(ArrayDescriptor)));
    }
    // Elements of any type the program stores, strings' descriptors and extended numbers
    // included, lie on the widest alignment.
    array->elements =
        variable_alloc_aligned(static_cast<int32_t>(bytes), alignof(std::max_align_t));
    std::memset(array->elements, 0, static_cast<size_t>(bytes));
    array->lock = lock_take();
    array->lock->kind = LOCK_ARRAY;
    lock_track_array(array->lock);
    array->element_size_bytes = element_size;
    array->dimension_count = static_cast<int32_t>(checked.size());
    array->element_count = static_cast<int32_t>(element_count);
    if (!checked.empty()) {
        array->lower_bound = checked[0].lower_bound;
        array->count = checked[0].count;
    }
    return array;
}

ArrayDescriptor* array_new(int32_t lower_bound, int32_t count, int32_t element_size) {
    const ArrayDimension dimension{lower_bound, count};
    return array_new(std::span(&dimension, 1), element_size);
}

ArrayDimension array_dimension(const ArrayDescriptor& array, int32_t dimension) {
    if (dimension == 1) return {array.lower_bound, array.count};
    return later_dimensions(array)[dimension - 2];
}

int32_t array_element(const ArrayDescriptor& array, std::span<const double> indexes) {
    if (array.dimension_count == 0 ||
        indexes.size() != static_cast<size_t>(array.dimension_count)) {
        raise_error(ERROR_SUBSCRIPT_OUT_OF_RANGE);
        return 0;
    }
    int64_t element = 0;
    int64_t stride = 1;
    for (int32_t d = 1; d <= array.dimension_count; ++d) {
        const ArrayDimension dimension = array_dimension(array, d);
        // nearbyint rounds halves to even in the default rounding mode; a not-a-number
        // index fails the comparison below.
        const double offset = std::nearbyint(indexes[d - 1]) - dimension.lower_bound;
        if (!(offset >= 0 && offset < dimension.count)) {
            raise_error(ERROR_SUBSCRIPT_OUT_OF_RANGE);
            return 0;
        }
        element += static_cast<int64_t>(offset) * stride;
        stride *= dimension.count;
    }
    return static_cast<int32_t>(element);
}

int32_t array_element(const ArrayDescriptor& array, double index) {
    return array_element(array, std::span(&index, 1));
}

ArrayElementBytes array_element_bytes(const ArrayDescriptor& array, int32_t element) {
    if (element < 0 || element >= array.element_count) return {array.elements, 0};
    const int64_t offset = int64_t{element} * array.element_size_bytes;
    const int64_t to_end = int64_t{array.element_count} * array.element_size_bytes - offset;
    return {array.elements + offset, static_cast<int32_t>(to_end)};
}
