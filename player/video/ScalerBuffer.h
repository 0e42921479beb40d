#pragma once
// Memory libswscale writes a picture into. Its vector code stores whole blocks: a row is padded
// to a multiple of the block so the stores past the width stay in that row, and room of one block
// follows the last row. The start is aligned to the block too, as the largest vector's stores
// want.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

// Bytes of the widest block libswscale stores at once (64 on CPUs with 512-bit vectors).
constexpr int SCALER_BLOCK = 64;

// `bytes` rounded up to whole blocks: the stride of a row of that many bytes.
constexpr int scaler_stride(int bytes)
{
    return (bytes + SCALER_BLOCK - 1) / SCALER_BLOCK * SCALER_BLOCK;
}

class ScalerBuffer {
public:
    // Bytes to allocate for `rows` rows of `stride` bytes (a scaler_stride): the rows and the
    // room after the last.
    static size_t bytesFor(int stride, int rows);

    // Holds at least `bytes` (its earlier contents are not kept); false, and empty, when memory
    // is short.
    [[nodiscard]] bool reserve(size_t bytes);
    void clear();
    bool empty() const { return !memory_; }
    uint8_t* data() const { return memory_.get(); }

private:
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t, Free> memory_;
    size_t bytes_ = 0;
};
