// Memory for a libjpeg compressor or decompressor that lives for a whole stream. libjpeg's own
// memory manager gives its per-image pool back to malloc after every image and asks again for
// the next; JpegMemory keeps the blocks and hands the same memory out again, so a stream of
// images of one size allocates nothing once its first image is done. Virtual arrays (progressive
// or multi-scan images only) stay with libjpeg's own manager. JpegStreamObject keeps such an
// object for a stream, with its memory and an error trap that turns libjpeg's fatal errors into
// a failed image.
#pragma once

// jpeglib.h needs size_t and FILE declared first.
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <type_traits>
#include <vector>

#include <jpeglib.h>

class JpegMemory {
public:
    JpegMemory() = default;
    ~JpegMemory();
    JpegMemory(const JpegMemory&) = delete;
    JpegMemory& operator=(const JpegMemory&) = delete;

    // Takes over the allocation of an object just created with jpeg_create_compress or
    // jpeg_create_decompress (its client_data points here from then on). The object must be
    // destroyed before this.
    void Install(j_common_ptr cinfo);

    // Blocks asked of malloc so far, for tests and benchmarks.
    size_t BlocksAllocated() const { return m_BlocksAllocated; }

private:
    struct Block {
        unsigned char* data = nullptr;
        size_t size = 0;
    };
    // One pool (permanent or per image): its blocks, and where the next allocation goes.
    struct Pool {
        std::vector<Block> blocks;
        size_t block = 0;
        size_t used = 0;
    };

    void* Allocate(j_common_ptr cinfo, int poolId, size_t size);
    template <typename Row> Row* AllocRows(j_common_ptr cinfo, int poolId, size_t rowBytes, JDIMENSION rows);
    static JpegMemory& Of(j_common_ptr cinfo);
    static void* AllocSmall(j_common_ptr cinfo, int poolId, size_t size);
    static JSAMPARRAY AllocSampleArray(j_common_ptr cinfo, int poolId, JDIMENSION samplesPerRow, JDIMENSION rows);
    static JBLOCKARRAY AllocBlockArray(j_common_ptr cinfo, int poolId, JDIMENSION blocksPerRow, JDIMENSION rows);
    static void FreePool(j_common_ptr cinfo, int poolId);
    static void SelfDestruct(j_common_ptr cinfo);

    Pool m_Pools[JPOOL_NUMPOOLS];
    void (*m_OwnFreePool)(j_common_ptr, int) = nullptr;
    void (*m_OwnSelfDestruct)(j_common_ptr) = nullptr;
    size_t m_BlocksAllocated = 0;
};

// libjpeg's error handling for the objects below: a fatal error longjmps to `jump` (libjpeg's own
// handler would end the process), a corrupt-data warning sets `warned`, and nothing is printed.
struct JpegErrorTrap {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool warned;  // a corrupt-data warning since the owner last cleared it

    // Becomes the error manager of an object about to be created.
    void Install(j_common_ptr cinfo);
};

// A libjpeg compressor or decompressor (`Struct`) kept for a stream, with its JpegMemory. The
// owner's image call sets up `trap.jump` with setjmp and calls Recover() when it lands there: an
// error aborts the object and leaves it ready for the next image (or, when its creation failed,
// destroys it so that the next image creates it again). All libjpeg calls of an image live in
// that one call, with no C++ objects that need destruction across the longjmp.
template <class Struct> struct JpegStreamObject {
    Struct cinfo{};
    JpegErrorTrap trap{};
    JpegMemory memory;
    bool created = false;

    JpegStreamObject() = default;
    JpegStreamObject(const JpegStreamObject&) = delete;
    JpegStreamObject& operator=(const JpegStreamObject&) = delete;
    ~JpegStreamObject()
    {
        if (created)
            jpeg_destroy(Common());
    }

    j_common_ptr Common() { return reinterpret_cast<j_common_ptr>(&cinfo); }

    // Creates the object at the first image.
    void CreateOnce()
    {
        if (created)
            return;
        trap.Install(Common());
        if constexpr (std::is_same_v<Struct, jpeg_compress_struct>)
            jpeg_create_compress(&cinfo);
        else
            jpeg_create_decompress(&cinfo);
        memory.Install(Common());
        created = true;
    }

    void Recover()
    {
        if (created)
            jpeg_abort(Common());
        else
            jpeg_destroy(Common());
    }
};
