// libjpeg memory kept from image to image, and the error trap of the objects that use it.
#include "virtual_camera/jpeg_memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#ifdef _WIN32
#include <malloc.h>
#endif

#include <jerror.h>

namespace {

// libjpeg-turbo's SIMD routines want objects on 32-byte boundaries and may read a little past a
// row's last sample: objects are aligned to 64 bytes and sample rows padded to 128.
constexpr size_t ALIGNMENT = 64;
constexpr size_t ROW_ALIGNMENT = 128;
// Blocks are asked of malloc at least this large; a 640 x 480 image needs a few.
constexpr size_t BLOCK_BYTES = 256 * 1024;
// No image of a camera needs more in one piece; larger requests fail as out of memory.
constexpr size_t LARGEST = size_t{1} << 30;

// Aligned blocks: the C library's aligned_alloc, which the Windows C runtime lacks (its own
// aligned allocation has a free of its own).
unsigned char* AllocateAligned(size_t size)
{
#ifdef _WIN32
    return static_cast<unsigned char*>(_aligned_malloc(size, ALIGNMENT));
#else
    return static_cast<unsigned char*>(std::aligned_alloc(ALIGNMENT, size));
#endif
}

void FreeAligned(unsigned char* block)
{
#ifdef _WIN32
    _aligned_free(block);
#else
    std::free(block);
#endif
}

size_t RoundUp(size_t value, size_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// Ends the libjpeg call through the object's error handler (which does not return).
void Fail(j_common_ptr cinfo, int code, int parameter = 0)
{
    cinfo->err->msg_code = code;
    cinfo->err->msg_parm.i[0] = parameter;
    (*cinfo->err->error_exit)(cinfo);
}

void OnError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegErrorTrap*>(cinfo->err)->jump, 1);
}

// Level -1 is a warning about the data (libjpeg-turbo goes on and fills what is missing); the
// other levels are trace messages.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level < 0)
        reinterpret_cast<JpegErrorTrap*>(cinfo->err)->warned = true;
}

}  // namespace

void JpegErrorTrap::Install(j_common_ptr cinfo)
{
    cinfo->err = jpeg_std_error(&mgr);
    mgr.error_exit = OnError;
    mgr.emit_message = OnMessage;
}

JpegMemory::~JpegMemory()
{
    for (Pool& pool : m_Pools)
        for (Block& block : pool.blocks)
            FreeAligned(block.data);
}

void JpegMemory::Install(j_common_ptr cinfo)
{
    cinfo->client_data = this;
    jpeg_memory_mgr* mem = cinfo->mem;
    m_OwnFreePool = mem->free_pool;
    m_OwnSelfDestruct = mem->self_destruct;
    mem->alloc_small = AllocSmall;
    mem->alloc_large = AllocSmall;  // "large" is only a hint to libjpeg's own manager
    mem->alloc_sarray = AllocSampleArray;
    mem->alloc_barray = AllocBlockArray;
    mem->free_pool = FreePool;
    mem->self_destruct = SelfDestruct;
}

JpegMemory& JpegMemory::Of(j_common_ptr cinfo)
{
    return *static_cast<JpegMemory*>(cinfo->client_data);
}

// The pool's blocks are walked in order from where the last allocation ended; an image that asks
// for the same sizes in the same order as the one before gets the same memory again.
void* JpegMemory::Allocate(j_common_ptr cinfo, int poolId, size_t size)
{
    if (poolId < 0 || poolId >= JPOOL_NUMPOOLS) {
        Fail(cinfo, JERR_BAD_POOL_ID, poolId);
        return nullptr;
    }
    if (size > LARGEST) {
        Fail(cinfo, JERR_OUT_OF_MEMORY);
        return nullptr;
    }
    size = RoundUp(std::max<size_t>(size, 1), ALIGNMENT);
    Pool& pool = m_Pools[poolId];
    for (; pool.block < pool.blocks.size(); ++pool.block, pool.used = 0) {
        const Block& block = pool.blocks[pool.block];
        if (block.size - pool.used >= size) {
            void* at = block.data + pool.used;
            pool.used += size;
            return at;
        }
    }
    Block block;
    block.size = std::max(size, BLOCK_BYTES);
    block.data = AllocateAligned(block.size);
    if (block.data != nullptr) {
        try {
            pool.blocks.push_back(block);
        } catch (const std::bad_alloc&) {
            FreeAligned(block.data);
            block.data = nullptr;
        }
    }
    if (block.data == nullptr) {
        Fail(cinfo, JERR_OUT_OF_MEMORY);
        return nullptr;
    }
    ++m_BlocksAllocated;
    pool.block = pool.blocks.size() - 1;
    pool.used = size;
    return block.data;
}

void* JpegMemory::AllocSmall(j_common_ptr cinfo, int poolId, size_t size)
{
    return Of(cinfo).Allocate(cinfo, poolId, size);
}

// `rows` rows of `rowBytes` each and the array of pointers to them, in one pool.
template <typename Row> Row* JpegMemory::AllocRows(j_common_ptr cinfo, int poolId, size_t rowBytes, JDIMENSION rows)
{
    const size_t count = std::max<size_t>(rows, 1);
    if (rowBytes > LARGEST / count) {
        Fail(cinfo, JERR_OUT_OF_MEMORY);
        return nullptr;
    }
    auto* pointers = static_cast<Row*>(Allocate(cinfo, poolId, count * sizeof(Row)));
    auto* data = static_cast<unsigned char*>(Allocate(cinfo, poolId, count * rowBytes));
    for (size_t r = 0; r < count; ++r)
        pointers[r] = reinterpret_cast<Row>(data + r * rowBytes);
    return pointers;
}

JSAMPARRAY JpegMemory::AllocSampleArray(j_common_ptr cinfo, int poolId, JDIMENSION samplesPerRow, JDIMENSION rows)
{
    const size_t rowBytes = RoundUp(static_cast<size_t>(samplesPerRow) * sizeof(JSAMPLE), ROW_ALIGNMENT);
    return Of(cinfo).AllocRows<JSAMPROW>(cinfo, poolId, rowBytes, rows);
}

JBLOCKARRAY JpegMemory::AllocBlockArray(j_common_ptr cinfo, int poolId, JDIMENSION blocksPerRow, JDIMENSION rows)
{
    const size_t rowBytes = RoundUp(static_cast<size_t>(blocksPerRow) * sizeof(JBLOCK), ALIGNMENT);
    return Of(cinfo).AllocRows<JBLOCKROW>(cinfo, poolId, rowBytes, rows);
}

// The pool's memory is handed out again from its start; libjpeg's own manager frees what it
// still holds there (virtual arrays).
void JpegMemory::FreePool(j_common_ptr cinfo, int poolId)
{
    JpegMemory& memory = Of(cinfo);
    memory.m_OwnFreePool(cinfo, poolId);
    if (poolId >= 0 && poolId < JPOOL_NUMPOOLS) {
        memory.m_Pools[poolId].block = 0;
        memory.m_Pools[poolId].used = 0;
    }
}

void JpegMemory::SelfDestruct(j_common_ptr cinfo)
{
    JpegMemory& memory = Of(cinfo);
    for (Pool& pool : memory.m_Pools) {
        pool.block = 0;
        pool.used = 0;
    }
    memory.m_OwnSelfDestruct(cinfo);
}
