// The block model's interpreter: decoding, the model's own rules, and the comparison.
#include "tests/memblocks/block_model.h"

#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "runtime/core/errors.h"
#include "runtime/core/lifecycle.h"
#include "runtime/core/memory.h"
#include "runtime/memblocks/memblocks.h"
#include "runtime/process/routines.h"
#include "runtime/screen/images.h"
#include "runtime/screen/screen.h"

namespace {

// The statements act on this many block variables, chosen by one input byte each.
constexpr int32_t VARIABLE_COUNT = 8;
constexpr int32_t ARENA_BYTES = 512;
// Once this many images have been made, the make-image path uses UNUSED_HANDLE instead of creating
// another.
constexpr int32_t MAX_IMAGES_MADE = 48;
// Routine scopes nest at most this deep.
constexpr int32_t MAX_SCOPE_DEPTH = 6;
// A handle far beyond every slot a run can hand out.
constexpr ImageHandle UNUSED_HANDLE = -4000;

// The region bytes the program can reach; they never move and outlive every block.
alignas(16) uint8_t arena[ARENA_BYTES];

// Memory the model mirrors byte for byte while it is alive.
struct Store {
    // base is the real memory; bytes is the model's copy of it, compared with base after every
    // statement while the store is alive.
    uint8_t* base = nullptr;
    std::vector<uint8_t> bytes;
    bool alive = true;
};

// A lock as the model sees it: alive until released.
struct ModelLock {
    bool alive = true;
    bool block_owned = false;  // released by mem_free (kinds 0 and 1)
    int32_t store = -1;        // memory that dies with it (kind 1)
};

// One block variable of the program.
struct Variable {
    MemBlock block{};
    bool made = false;   // the block has a lock
    int32_t lock = -1;   // model lock index; -1 the null lock
    bool freed = false;  // mem_free set its identity to the released one
    // address is the offset the runtime should report for the region, and size its length in
    // bytes.
    uint64_t address = 0;
    int64_t size = 0;
    int32_t store = -1;  // the store the region lies in, -1 none
    int64_t start = 0;   // the region's first byte within the store
};

// An image the program made: lock and store are indices set when first needed, and alive is
// cleared by image_free.
struct Image {
    ImageHandle handle = 0;
    int32_t lock = -1;
    int32_t store = -1;
    bool alive = true;
};

// A routine frame with one lock shared by every variable made inside it; stores lists the memory
// that dies when the scope exits.
struct Scope {
    RoutineFrame frame;
    int32_t lock = -1;
    std::vector<int32_t> stores;
};

// Reads input bytes as statements, runs each against the block runtime and against its own model,
// and compares the two after every statement.
class Interpreter {
public:
    Interpreter(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    // Stops at the statement limit, at the end of the input or at the first failure; returns an
    // empty string on success, otherwise the failure followed by the log of statements run.
    std::string run(int32_t max_statements) {
        // The arena is zeroed before it becomes a store, so model and memory start equal.
        std::memset(arena, 0, sizeof(arena));
        arena_store_ = new_store(arena, ARENA_BYTES);
        // The write page gets its store and lock only when a statement first names it.
        page_image_.handle = get_dest();
        page_image_.store = -1;
        for (int32_t n = 0; n < max_statements && at_ < size_ && failure_.empty(); ++n) {
            statement();
            if (failure_.empty()) check_everything();
        }
        release_everything();
        if (failure_.empty()) return {};
        return failure_ + "\nstatements:\n" + log_.str();
    }

private:
    // ---- input -------------------------------------------------------------------------
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t pick(int32_t count) { return byte() % count; }

    // An offset near the variable's region, or at the ends of the address space.
    uint64_t offset_for(const Variable& v) {
        const uint8_t how = byte();
        const auto near = static_cast<int64_t>(static_cast<int8_t>(byte()));
        switch (how % 8) {
            case 6:
                return std::numeric_limits<uint64_t>::max() - static_cast<uint64_t>(near & 63);
            case 7:
                return static_cast<uint64_t>(near & 63);
            case 5:
                return v.address + static_cast<uint64_t>(near);
            case 4:
                return v.address + static_cast<uint64_t>(v.size + near % 5);
            default:
                return v.address + static_cast<uint64_t>(byte() % (v.size + 1));
        }
    }

    // how%10: 0 gives -1 to -4, 1 gives near INT64_MAX, 2 INT64_MIN, 3 gives 2^40 and 4 gives
    // zero; the rest give 0 to size+8, so about half of those reach past the end of a small
    // region.
    int64_t length_for(const Variable& v) {
        const uint8_t how = byte();
        switch (how % 10) {
            case 0:
                return -1 - byte() % 4;
            case 1:
                return std::numeric_limits<int64_t>::max() - byte() % 4;
            case 2:
                return std::numeric_limits<int64_t>::min();
            case 3:
                return int64_t{1} << 40;
            case 4:
                return 0;
            default:
                return byte() % (v.size + 9);
        }
    }

    // ---- the model ---------------------------------------------------------------------
    int32_t new_store(uint8_t* base, int64_t size) {
        Store store;
        store.base = base;
        store.bytes.assign(base, base + size);
        stores_.push_back(std::move(store));
        return static_cast<int32_t>(stores_.size()) - 1;
    }

    int32_t new_lock(bool block_owned, int32_t store = -1) {
        locks_.push_back(ModelLock{true, block_owned, store});
        return static_cast<int32_t>(locks_.size()) - 1;
    }

    // A lock that owns memory (kind 1) takes its store down with it, and check_everything stops
    // comparing that store from then on.
    void kill_lock(int32_t lock) {
        locks_[lock].alive = false;
        if (locks_[lock].store >= 0) stores_[locks_[lock].store].alive = false;
    }

    // The null block has lock -1 and is never valid, nor is anything freed or whose scope, image
    // or owning lock has died.
    bool valid(const Variable& v) const {
        return v.made && !v.freed && v.lock >= 0 && locks_[v.lock].alive;
    }

    // The test compares skipped and the remaining size rather than forming offset+length, which
    // could wrap: address 1000, size 16, offset 1010 allows a length up to 6.
    static bool inside(const Variable& v, uint64_t offset, int64_t length) {
        if (length < 0 || offset < v.address) return false;
        const uint64_t skipped = offset - v.address;
        return skipped <= static_cast<uint64_t>(v.size) &&
               static_cast<uint64_t>(length) <= static_cast<uint64_t>(v.size) - skipped;
    }

    // The model bytes at offset of a variable whose range was found inside.
    uint8_t* model_bytes(const Variable& v, uint64_t offset) {
        if (v.store < 0) return nullptr;
        return stores_[v.store].bytes.data() + v.start + static_cast<int64_t>(offset - v.address);
    }

    // Only the first failure is kept, since later ones may be its consequences.
    void expect(bool ok, const std::string& what) {
        if (!ok && failure_.empty()) failure_ = what;
    }

    // Plays the checkpoint: the pending error must be expected, and is cleared.
    void expect_error(ErrorCode expected) {
        if (pending_error != expected && failure_.empty()) {
            failure_ = "pending error " + std::to_string(pending_error) + ", expected " +
                       std::to_string(expected);
        }
        pending_error = 0;
        checkpoint_requested.store(0);
    }

    // ---- statements --------------------------------------------------------------------
    void statement() {
        // The top two bits raise an error first, for 1 op byte in 4, and the low four bits pick
        // the statement.
        const uint8_t op = byte();
        // Now and then an error is already pending when the statement starts.
        pending_before_ = (op & 0x80) != 0 && (op & 0x40) != 0;
        if (pending_before_) raise_error(ERROR_ILLEGAL_FUNCTION_CALL);
        const ErrorCode expected = dispatch(op % 16);
        // With an error already pending, the statement must leave that error and not put its own
        // in its place.
        expect_error(pending_before_ ? ERROR_ILLEGAL_FUNCTION_CALL : expected);
    }

    // Fills, copies, accesses and new blocks each take two of the sixteen codes, so they run twice
    // as often as the rest.
    ErrorCode dispatch(int32_t op) {
        switch (op) {
            case 0:
            case 1:
                return make_new();
            case 2:
                return make_region();
            case 3:
                return make_variable();
            case 4:
                return make_image();
            case 5:
                return free_block();
            case 6:
            case 7:
                return fill();
            case 8:
            case 9:
                return copy();
            case 10:
            case 11:
                return access();
            case 12:
                return copy_value();
            case 13:
                return scope_exit();
            case 14:
                return image_free();
            default:
                return odd_block();
        }
    }

    Variable& target() { return variables_[pick(VARIABLE_COUNT)]; }

    // how<16 gives -1 to -16, 16 to 39 gives 0 and 40 to 255 gives that size, so how 5 asks for -6
    // bytes.
    ErrorCode make_new() {
        Variable& v = target();
        const uint8_t how = byte();
        const int32_t size = how < 16 ? -1 - how : how < 40 ? 0 : how;
        log_ << "mem_new(" << size << ")\n";
        v = Variable{};
        v.block = mem_new(size);
        v.made = true;
        expect(v.block.type == MEM_TYPE_PLAIN && v.block.element_size == 1 &&
                   v.block.image == MEM_NO_IMAGE,
               "mem_new: type, element size or image word");
        // A refused call still gives a block whose lock mem_free can release, but no memory.
        if (pending_before_ || size < 0) {
            v.lock = new_lock(true);
            expect(v.block.offset == 0 && v.block.size == 0,
                   "mem_new refused: not offset 0, size 0");
            return size < 0 ? ERROR_ILLEGAL_FUNCTION_CALL : 0;
        }
        if (size == 0) {
            v.lock = new_lock(true);
            v.address = MEM_EMPTY_OFFSET;
            expect(v.block.offset == MEM_EMPTY_OFFSET && v.block.size == 0, "mem_new(0): offset");
            return 0;
        }
        // The offset is the real address of the new memory, so the model mirrors it directly and
        // lets the store die with the lock.
        auto* base = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(v.block.offset));
        expect(base != nullptr && v.block.size == size, "mem_new: no memory");
        if (base == nullptr) return 0;
        v.store = new_store(base, size);
        v.lock = new_lock(true, v.store);
        v.address = v.block.offset;
        v.size = size;
        return 0;
    }

    // how<20 gives sizes -1 to -20; 20 to 29 give 16 bytes just below the top of the address
    // space; the rest give a region that stays inside the arena.
    ErrorCode make_region() {
        Variable& v = target();
        const uint8_t how = byte();
        const int32_t first = pick(ARENA_BYTES);
        const int64_t size = how < 20   ? -1 - how
                             : how < 30 ? 16
                                        : byte() % (ARENA_BYTES - first + 1);
        uint64_t offset = mem_address(arena + first);
        if (how >= 20 && how < 30) offset = std::numeric_limits<uint64_t>::max() - how % 8;
        log_ << "mem_region(arena + " << first << (how >= 20 && how < 30 ? " at the top" : "")
             << ", " << size << ")\n";
        v = Variable{};
        v.block = mem_region(offset, size);
        v.made = true;
        // The lock is block-owned but has no store, so freeing the region never takes the arena
        // store down.
        v.lock = new_lock(true);
        // Offset UINT64_MAX-3 with size 16 gives 16>3, so it wraps and must be refused with
        // ERROR_MEMORY_OUT_OF_RANGE.
        const bool wraps = size >= 0 && static_cast<uint64_t>(size) > UINT64_MAX - offset;
        if (pending_before_ || size < 0 || wraps) {
            expect(v.block.offset == 0 && v.block.size == 0 && v.block.type == 0,
                   "mem_region refused: not offset 0, size 0, type 0");
            return size < 0 ? ERROR_INVALID_SIZE : wraps ? ERROR_MEMORY_OUT_OF_RANGE : 0;
        }
        expect(v.block.offset == offset && v.block.size == size && v.block.type == MEM_TYPE_PLAIN,
               "mem_region: offset, size or type");
        v.address = offset;
        v.size = size;
        v.store = arena_store_;
        v.start = first;
        return 0;
    }

    // A variable in the innermost routine scope, entering a new scope now and then.
    ErrorCode make_variable() {
        const uint8_t how = byte();
        // A scope is entered when none is open, or when how%4 is 0 and the depth is below the
        // limit; the variable is then allocated inside the innermost scope.
        if (scopes_.empty() || (how % 4 == 0 && scopes_.size() < MAX_SCOPE_DEPTH)) {
            log_ << "routine entry\n";
            Scope scope;
            scope.frame = routine_enter();
            scope.lock = new_lock(false);
            scopes_.push_back(scope);
        }
        Scope& scope = scopes_.back();
        const int32_t bytes = 1 + how % 64;
        uint8_t* at = variable_alloc(bytes);
        Variable& v = target();
        log_ << "mem_of_variable(" << bytes << " bytes)\n";
        v = Variable{};
        // The 8 and 4 must come back as the block's type and element size.
        v.block = mem_of_variable(mem_address(at), bytes, scope.frame.scope, 8, 4);
        expect(v.block.type == 8 && v.block.element_size == 4 && v.block.size == bytes &&
                   v.block.offset == mem_address(at),
               "mem_of_variable: the fields given");
        v.made = true;
        // The scope's lock is not block-owned, so mem_free marks only this variable freed and
        // copies of it stay valid until the scope exits.
        v.lock = scope.lock;
        v.address = mem_address(at);
        v.size = bytes;
        v.store = new_store(at, bytes);
        v.start = 0;
        scope.stores.push_back(v.store);
        return 0;
    }

    // Only the innermost scope exits; its lock and every store made in it die together.
    ErrorCode scope_exit() {
        if (scopes_.empty()) return 0;
        log_ << "routine exit\n";
        Scope& scope = scopes_.back();
        routine_exit(scope.frame);
        kill_lock(scope.lock);
        for (int32_t store : scope.stores)
            stores_[store].alive = false;
        scopes_.pop_back();
        return 0;
    }

    ErrorCode make_image() {
        Variable& v = target();
        const uint8_t how = byte();
        Image* image = nullptr;
        ImageHandle handle = 0;
        Given given = GIVEN;
        // how%4: 0 names the write page with the handle omitted, 1 an image made earlier (maybe
        // freed), 2 a handle no image has, and 3 a new image, unless the cap is reached or an
        // error is pending.
        if (how % 4 == 0) {
            log_ << "mem_image(write page)\n";
            image = &page_image_;
            given = OMITTED;
        } else if (how % 4 == 1 && !images_.empty()) {
            image = &images_[byte() % images_.size()];
            handle = image->handle;
            // A freed image's slot may have gone to a newer image, which the handle names.
            for (Image& other : images_) {
                // When the picked image is freed and a live image now holds its handle, the
                // expectation follows the live one.
                if (!image->alive && other.alive && other.handle == handle) image = &other;
            }
            log_ << "mem_image(" << handle << (image->alive ? ")\n" : ", freed)\n");
        } else if (how % 4 == 2 || images_made_ >= MAX_IMAGES_MADE || pending_before_) {
            handle = UNUSED_HANDLE;
            log_ << "mem_image(" << handle << ", no such image)\n";
        } else {
            const int32_t width = 1 + byte() % 9;
            const int32_t height = 1 + byte() % 7;
            // Bit 4 of how picks a 32-bit image over a mode 13 one.
            const int32_t mode = how & 0x10 ? 32 : 13;
            handle = create_image(width, height, mode, GIVEN);
            ++images_made_;
            const ImageRecord& im = *image_at(-handle);
            Image made;
            made.handle = handle;
            made.store = new_store(im.pixels, int64_t{im.bytes_per_pixel} * width * height);
            images_.push_back(made);
            image = &images_.back();
            log_ << "create_image(" << width << ", " << height << ", " << mode << ") = " << handle
                 << "; mem_image\n";
        }
        v = Variable{};
        v.block = mem_image(handle, given);
        v.made = true;
        // A freed image, an unused handle or a pending error must each give the null block; only
        // the unused or freed handle adds ERROR_INVALID_HANDLE.
        const bool named = image != nullptr && (image->alive && !pending_before_);
        if (!named) {
            v.lock = -1;
            expect(v.block.size == 0 && v.block.offset == 0 && v.block.type == 0 &&
                       mem_exists(v.block) == 0,
                   "mem_image of no image: not the null block");
            return pending_before_ || image == &page_image_ ? 0 : ERROR_INVALID_HANDLE;
        }
        const ImageRecord& im = *image_at(given == GIVEN ? -handle : write_page.slot);
        if (image->store < 0) {
            image->store = new_store(im.pixels, int64_t{im.bytes_per_pixel} * im.width * im.height);
        }
        // One lock per image is shared by all its blocks; it is not block-owned, so only
        // image_free ends it.
        if (image->lock < 0) image->lock = new_lock(false);
        v.lock = image->lock;
        v.store = image->store;
        v.address = mem_address(im.pixels);
        v.size = static_cast<int64_t>(stores_[image->store].bytes.size());
        // The image word is the handle, or minus the write page's slot when the handle was
        // omitted.
        expect(v.block.offset == v.address && v.block.size == v.size &&
                   v.block.type == MEM_TYPE_IMAGE + im.bytes_per_pixel &&
                   v.block.element_size == im.bytes_per_pixel &&
                   v.block.image == (given == GIVEN ? handle : -write_page.slot),
               "mem_image: offset, size, type, element size or image word");
        return 0;
    }

    // Skipped while an error is pending; a freed image is not freed again.
    ErrorCode image_free() {
        if (images_.empty() || pending_before_) return 0;
        Image& image = images_[byte() % images_.size()];
        if (!image.alive) return 0;
        log_ << "free_image(" << image.handle << ")\n";
        free_image(image.handle, GIVEN);
        image.alive = false;
        stores_[image.store].alive = false;
        if (image.lock >= 0) kill_lock(image.lock);
        return 0;
    }

    ErrorCode free_block() {
        Variable& v = target();
        log_ << "mem_free(variable " << (&v - variables_) << ")\n";
        // mem_free runs in every case, and the model then picks the error in the runtime's order:
        // never made, then already freed.
        mem_free(v.block);
        if (pending_before_) return 0;
        if (!v.made) return ERROR_MEMORY_NOT_INITIALIZED;
        if (!valid(v)) return ERROR_MEMORY_ALREADY_FREED;
        // Only a block-owned lock dies here, which also invalidates every copy made by copy_value,
        // since copies share the lock index.
        if (locks_[v.lock].block_owned) kill_lock(v.lock);
        v.freed = true;
        // The block's identity must become the released one.
        expect(v.block.lock_id_low == LOCK_IDENTITY_NEVER && v.block.lock_id_high == 0,
               "mem_free: identity not the released one");
        return 0;
    }

    // The fill pattern of a width: 1, 2, 4 and 8 bytes through the typed forms, 32 for the
    // extended-precision form, 3 and 0 through the bare form.
    void fill_with(const MemBlock& block, uint64_t offset, int64_t length, int32_t width,
                   uint8_t seed, std::vector<uint8_t>& pattern) {
        switch (width) {
            case 1: {
                const uint8_t value = seed;
                pattern.assign(&value, &value + 1);
                mem_fill_value(block, offset, length, value);
                break;
            }
            case 2: {
                // The result is cut to 16 bits: seed 1 gives 0x1335.
                const int16_t value = static_cast<int16_t>(seed * 0x0101 + 0x1234);
                pattern.resize(2);
                std::memcpy(pattern.data(), &value, 2);
                mem_fill_value(block, offset, length, value);
                break;
            }
            case 4: {
                const float value = static_cast<float>(seed) / 3.0f;
                pattern.resize(4);
                std::memcpy(pattern.data(), &value, 4);
                mem_fill_value(block, offset, length, value);
                break;
            }
            case 8: {
                const double value = -static_cast<double>(seed) * 1e-7;
                pattern.resize(8);
                std::memcpy(pattern.data(), &value, 8);
                mem_fill_value(block, offset, length, value);
                break;
            }
            case 32: {
                const long double value = static_cast<long double>(seed) / 7.0L;
                uint8_t own[16] = {};
                std::memcpy(own, &value, 10);
                pattern.assign(own, own + 16);
                pattern.insert(pattern.end(), own, own + 16);
                mem_fill_value(block, offset, length, value);
                break;
            }
            default: {
                pattern.assign(static_cast<size_t>(width), 0);
                for (int32_t n = 0; n < width; ++n)
                    pattern[n] = static_cast<uint8_t>(seed + 17 * n);
                mem_fill(block, offset, length, pattern.data(), width);
                break;
            }
        }
    }

    // The 1-byte width appears twice among the eight, so it is picked one time in four.
    ErrorCode fill() {
        Variable& v = target();
        constexpr int32_t WIDTHS[] = {1, 2, 4, 8, 32, 3, 0, 1};
        const int32_t width = WIDTHS[pick(8)];
        const uint64_t offset = offset_for(v);
        const int64_t length = length_for(v);
        const uint8_t seed = byte();
        log_ << "mem_fill(variable " << (&v - variables_) << ", +"
             << static_cast<int64_t>(offset - v.address) << ", " << length << ", width " << width
             << ")\n";
        std::vector<uint8_t> pattern;
        fill_with(v.block, offset, length, width, seed, pattern);
        if (pending_before_) return 0;
        if (!v.made) return ERROR_MEMORY_NOT_INITIALIZED;
        if (!valid(v)) return ERROR_MEMORY_FREED;
        // Width 0 returns here with an empty pattern, before the modulo below could divide by
        // zero.
        if (length < 0 || width == 0) return ERROR_INVALID_SIZE;
        if (!inside(v, offset, length)) return ERROR_MEMORY_OUT_OF_RANGE;
        uint8_t* bytes = model_bytes(v, offset);
        // Byte n gets pattern[n % size]: width 3 over 7 bytes writes p0 p1 p2 p0 p1 p2 p0.
        for (int64_t n = 0; n < length; ++n)
            bytes[n] = pattern[static_cast<size_t>(n) % pattern.size()];
        return 0;
    }

    ErrorCode copy() {
        Variable& from = target();
        Variable& to = target();
        const uint64_t source_offset = offset_for(from);
        const uint64_t destination_offset = offset_for(to);
        // The length is drawn from one side, so it often fits one region and not the other.
        const int64_t length = length_for(byte() & 1 ? from : to);
        log_ << "mem_copy(variable " << (&from - variables_) << ", +"
             << static_cast<int64_t>(source_offset - from.address) << ", " << length
             << ", variable " << (&to - variables_) << ", +"
             << static_cast<int64_t>(destination_offset - to.address) << ")\n";
        mem_copy(from.block, source_offset, length, to.block, destination_offset);
        if (pending_before_) return 0;
        const bool source_inside = inside(from, source_offset, length);
        const bool destination_inside = inside(to, destination_offset, length);
        // The checks follow the runtime's order: made, then valid, then size, then range, each
        // naming both sides, the source or the destination.
        if (!from.made && !to.made) return ERROR_BOTH_NOT_INITIALIZED;
        if (!from.made) return ERROR_SOURCE_NOT_INITIALIZED;
        if (!to.made) return ERROR_DESTINATION_NOT_INITIALIZED;
        if (!valid(from) && !valid(to)) return ERROR_BOTH_FREED;
        if (!valid(from)) return ERROR_SOURCE_FREED;
        if (!valid(to)) return ERROR_DESTINATION_FREED;
        if (length < 0) return ERROR_INVALID_SIZE;
        if (!source_inside && !destination_inside) return ERROR_BOTH_OUT_OF_RANGE;
        if (!source_inside) return ERROR_SOURCE_OUT_OF_RANGE;
        if (!destination_inside) return ERROR_DESTINATION_OUT_OF_RANGE;
        if (length == 0) return 0;
        const uint8_t* source = model_bytes(from, source_offset);
        // Going through a copy makes overlapping ranges in one store behave like memmove.
        const std::vector<uint8_t> moved(source, source + length);
        std::memcpy(model_bytes(to, destination_offset), moved.data(), moved.size());
        return 0;
    }

    // True when size bytes at p lie in no live store or the arena.
    bool outside_every_store(const uint8_t* p, int64_t size) const {
        for (const Store& store : stores_) {
            if (!store.alive) continue;
            const uint8_t* end = store.base + store.bytes.size();
            if (p < end && store.base < p + size) return false;
        }
        return true;
    }

    ErrorCode access() {
        Variable& v = target();
        // 3, 0, -1 and 300 check sizes that have no typed access, and the zero and negative ones.
        constexpr int32_t SIZES[] = {1, 2, 4, 8, 3, 0, -1, 300};
        const uint8_t how = byte();
        const int32_t size = SIZES[how % 8];
        const uint64_t offset = offset_for(v);
        const bool put = (how & 8) != 0;
        // An odd multiplier keeps every byte of the value from repeating the same pattern.
        const uint64_t value = 0x0102030405060708ull * (byte() | 1);
        log_ << (put ? "put" : "get") << " through mem_access(variable " << (&v - variables_)
             << ", +" << static_cast<int64_t>(offset - v.address) << ", " << size << ")\n";
        const bool sound = valid(v) && inside(v, offset, size);
        uint8_t* p;
        // Size 8 puts go through mem_put, so no pointer is checked for them.
        if (size == 8 && put) {
            mem_put<uint64_t>(v.block, offset, value);
            p = nullptr;
        } else {
            p = mem_access(v.block, offset, size);
            // Even a refused put writes through the pointer it gets, which must then be scratch
            // outside every region.
            if (put && size > 0) std::memcpy(p, &value, static_cast<size_t>(size > 8 ? 8 : size));
        }
        if (sound) {
            // For a sound range the pointer must be the offset itself, so the bytes read and
            // written are the region's.
            expect(p == nullptr || p == reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(offset)),
                   "mem_access of a sound range: not the offset itself");
            if (put && size > 0) std::memcpy(model_bytes(v, offset), &value, size > 8 ? 8 : size);
            if (!put && size > 0) {
                expect(std::memcmp(p, model_bytes(v, offset), static_cast<size_t>(size)) == 0,
                       "mem_access: the bytes read differ from the model's");
            }
            return 0;
        }
        if (p != nullptr) {
            // A size below 1 is checked as one byte, so even an empty refusal has its pointer
            // tested.
            expect(outside_every_store(p, size < 1 ? 1 : size),
                   "a refused mem_access returned memory inside a region");
            if (!put) {
                // The zero check holds even after an earlier refused put wrote into scratch.
                for (int32_t n = 0; n < size; ++n)
                    expect(p[n] == 0, "a refused mem_access returned scratch that is not zeroed");
            }
        }
        if (pending_before_) return 0;
        if (!v.made) return ERROR_MEMORY_NOT_INITIALIZED;
        if (!valid(v)) return ERROR_MEMORY_FREED;
        return ERROR_MEMORY_OUT_OF_RANGE;
    }

    ErrorCode copy_value() {
        Variable& from = target();
        Variable& to = target();
        log_ << "variable " << (&to - variables_) << " = variable " << (&from - variables_) << "\n";
        // The whole variable is copied, block included, so both now share one lock and one store.
        to = from;
        return 0;
    }

    // The null block, or a block never made.
    ErrorCode odd_block() {
        // The null block counts as made, but with lock -1 it is never valid, so it gives freed
        // errors; a block never made gives not-initialized errors.
        Variable& v = target();
        v = Variable{};
        if (byte() & 1) {
            log_ << "the null block\n";
            v.block = mem_null_block();
            v.made = true;
            v.lock = -1;
        } else {
            log_ << "a block never made\n";
            v.block = MemBlock{};
        }
        return 0;
    }

    // ---- comparison --------------------------------------------------------------------
    void check_everything() {
        for (const Variable& v : variables_) {
            // mem_exists gives -1 for a block the model holds valid and 0 for any other.
            const int32_t expected = valid(v) ? -1 : 0;
            if (mem_exists(v.block) != expected) {
                expect(false, "mem_exists of variable " + std::to_string(&v - variables_) + " is " +
                                  std::to_string(mem_exists(v.block)) + ", expected " +
                                  std::to_string(expected));
                return;
            }
        }
        for (size_t s = 0; s < stores_.size(); ++s) {
            const Store& store = stores_[s];
            if (!store.alive) continue;
            if (std::memcmp(store.base, store.bytes.data(), store.bytes.size()) != 0) {
                size_t at = 0;
                // The loop ends, since memcmp already found a byte that differs.
                while (store.base[at] == store.bytes[at])
                    ++at;
                expect(false, "store " + std::to_string(s) + " differs from the model at byte " +
                                  std::to_string(at) + ": " + std::to_string(store.base[at]) +
                                  " where the model has " + std::to_string(store.bytes[at]));
                return;
            }
        }
    }

    // Scopes exit innermost first, and live images are freed before the tables are set up again,
    // so the next run starts clean.
    void release_everything() {
        while (!scopes_.empty())
            scope_exit();
        for (Image& image : images_) {
            if (image.alive) free_image(image.handle, GIVEN);
        }
        pending_error = 0;
        checkpoint_requested.store(0);
        // Memory that mem_new blocks still own goes with the records; the text screen is
        // made again so that no image keeps a lock from before.
        lock_records_init();
        image_table_init();
        screen_init_first_mode();
    }

    const uint8_t* data_;
    size_t size_;
    // at_ is the read position in the input; pending_before_ holds for the statement now running.
    size_t at_ = 0;
    bool pending_before_ = false;
    Variable variables_[VARIABLE_COUNT];
    std::vector<Store> stores_;
    std::vector<ModelLock> locks_;
    std::vector<Image> images_;
    std::vector<Scope> scopes_;
    Image page_image_;
    int32_t arena_store_ = -1;
    int32_t images_made_ = 0;
    std::string failure_;
    std::ostringstream log_;
};

}  // namespace

// Each call builds a fresh interpreter, and its run leaves the runtime's locks, images and screen
// set up again.
std::string run_block_model(const uint8_t* data, size_t size, int32_t max_statements) {
    return Interpreter(data, size).run(max_statements);
}
