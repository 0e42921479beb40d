/*
 * Grows one aligned block of memory on demand and reuses it while it is large enough.
 */
#include "player/video/ScalerBuffer.h"

size_t ScalerBuffer::bytesFor(int stride, int rows)
{
    return size_t(stride) * size_t(rows) + SCALER_BLOCK;
}

bool ScalerBuffer::reserve(size_t bytes)
{
    if (memory_ && bytes_ >= bytes)
        return true;
    // Freed before the new allocation, so both are not held at once and a failure leaves the
    // buffer empty.
    clear();
    // aligned_alloc takes whole multiples of the alignment.
    const size_t whole = (bytes + SCALER_BLOCK - 1) / SCALER_BLOCK * SCALER_BLOCK;
    memory_.reset(static_cast<uint8_t*>(std::aligned_alloc(SCALER_BLOCK, whole)));
    if (!memory_)
        return false;
    bytes_ = whole;
    return true;
}

void ScalerBuffer::clear()
{
    memory_.reset();
    bytes_ = 0;
}
