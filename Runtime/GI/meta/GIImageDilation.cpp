/*
 * Fills empty texels around the covered parts of an image and shrinks the result by halves. The
 * algorithms are templates over a variant type that knows how to weigh, read, store and average
 * channels, and the public functions only pick the byte or the half variant. DilateAndDownsample
 * works on private copies, swapping two buffers between passes and then shrinking the last one in
 * place, so the caller's image stays unchanged.
 */
#include "Runtime/GI/meta/GIImageDilation.h"

#include <cstring>

#include "engine/core/containers/dynamic_array.h"
#include "engine/core/math/Half.h"

namespace
{
// How one variant reads and writes a texel's channels.
struct Bytes
{
    typedef uint8_t Channel;
    static float Weight(const Channel* t) { return float(t[3]) / 255.0f; }
    static float Value(Channel c) { return float(c); }
    static void Store(Channel* t, const float rgbw[4])
    {
        for (int i = 0; i < 4; ++i)
        {
            // Colours are already on the 0 to 255 scale and only alpha arrives as 0 to 1, so only
            // alpha is scaled. The fraction is cut off below: 127.9 is stored as 127.
            const float v = rgbw[i] * (i == 3 ? 255.0f : 1.0f);
            t[i] = Channel(v <= 0.0f ? 0 : (v >= 255.0f ? 255 : int(v)));
        }
    }
    static void Average(const Channel* a, const Channel* b, const Channel* c, const Channel* d, Channel* out)
    {
        // The sum is taken in 32 bits, as four bytes can reach 1020, and the shift rounds down: 1,
        // 1, 1 and 0 average to 0.
        for (int i = 0; i < 4; ++i)
            out[i] = Channel((uint32_t(a[i]) + b[i] + c[i] + d[i]) >> 2);
    }
};

struct Halves
{
    typedef uint16_t Channel;
    static float Weight(const Channel* t) { return HalfToFloat(t[3]); }
    static float Value(Channel c) { return HalfToFloat(c); }
    static void Store(Channel* t, const float rgbw[4])
    {
        for (int i = 0; i < 4; ++i)
            t[i] = FloatToHalf(rgbw[i]);
    }
    static void Average(const Channel* a, const Channel* b, const Channel* c, const Channel* d, Channel* out)
    {
        for (int i = 0; i < 4; ++i)
            out[i] =
                FloatToHalf((HalfToFloat(a[i]) + HalfToFloat(b[i]) + HalfToFloat(c[i]) + HalfToFloat(d[i])) * 0.25f);
    }
};

// Reads only the source and writes only the destination, so a texel filled here cannot feed its
// neighbours before the next pass, and coverage grows by at most one texel a pass. The two buffers
// must not overlap.
template <class V>
void DilatePass(const typename V::Channel* source, typename V::Channel* destination, int32_t width, int32_t height,
                int32_t stride, const int32_t* charts)
{
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const size_t at = (size_t(y) * size_t(stride) + size_t(x)) * 4;
            const typename V::Channel* texel = source + at;
            if (texel[3] != 0)
            {
                std::memcpy(destination + at, texel, 4 * sizeof(typename V::Channel));
                continue;
            }
            float sum[4] = {0, 0, 0, 0};
            float count = 0;
            // The 3 x 3 block inside the image: 2 x 3 at an edge, 2 x 2 at a corner.
            for (int32_t ny = y - 1; ny <= y + 1; ++ny)
                for (int32_t nx = x - 1; nx <= x + 1; ++nx)
                {
                    if (nx < 0 || ny < 0 || nx >= width || ny >= height)
                        continue;
                    const size_t n = size_t(ny) * size_t(stride) + size_t(nx);
                    // The chart map shares the image's stride but holds one id per texel, hence
                    // the index without the factor of 4.
                    if (charts && charts[n] != charts[size_t(y) * size_t(stride) + size_t(x)])
                        continue;
                    const typename V::Channel* neighbour = source + n * 4;
                    // This also drops the centre texel, which is known to be empty.
                    if (neighbour[3] == 0)
                        continue;
                    const float w = V::Weight(neighbour);
                    for (int i = 0; i < 3; ++i)
                        sum[i] += w * V::Value(neighbour[i]);
                    sum[3] += w;
                    count += 1.0f;
                }
            // Half alphas with nonzero bits can still be negative or minus zero, so the count
            // alone does not rule out a zero divisor.
            if (count > 0.5f && sum[3] > 0.0f)
            {
                // Colour is divided by the total weight, alpha by the number of covered
                // neighbours. Red 200 at weight 1 and red 80 at weight 0.5 give 240 / 1.5 = 160,
                // with alpha 1.5 / 2 = 0.75.
                const float out[4] = {sum[0] / sum[3], sum[1] / sum[3], sum[2] / sum[3], sum[3] / count};
                V::Store(destination + at, out);
            }
        }
}

template <class V> void Downsample(typename V::Channel* image, int32_t width, int32_t height, int32_t stride)
{
    // Halving rounds down, so an odd last row or column is dropped: a width of 5 gives 2.
    const int32_t w = width / 2, h = height / 2, outStride = stride / 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const typename V::Channel* a = image + (size_t(2 * y) * size_t(stride) + size_t(2 * x)) * 4;
            const typename V::Channel* c = a + size_t(stride) * 4;
            // Averaged aside because the first output texel is also one of its own inputs. Later
            // writes stay behind the blocks still to be read, which is what lets the loop run in
            // place from the top left.
            typename V::Channel out[4];
            V::Average(a, a + 4, c, c + 4, out);
            std::memcpy(image + (size_t(y) * size_t(outStride) + size_t(x)) * 4, out, sizeof(out));
        }
}

template <class V>
void DilateAndDownsample(const typename V::Channel* image, int32_t width, int32_t height, int32_t downsamples,
                         int32_t dilations, typename V::Channel* destination, const int32_t* charts)
{
    if (width <= 0 || height <= 0)
        return;
    const size_t count = size_t(width) * size_t(height) * 4;
    dynamic_array<typename V::Channel> first(count, typename V::Channel(0), kMemTempAlloc);
    dynamic_array<typename V::Channel> second(count, typename V::Channel(0), kMemTempAlloc);
    std::memcpy(first.data(), image, count * sizeof(typename V::Channel));
    typename V::Channel* current = first.data();
    typename V::Channel* other = second.data();
    for (int32_t i = 0; i < dilations; ++i)
    {
        // DilatePass leaves texels without a covered neighbour unwritten, so the target must hold
        // the current image beforehand.
        std::memcpy(other, current, count * sizeof(typename V::Channel));
        DilatePass<V>(current, other, width, height, width, charts);
        std::swap(current, other);
    }
    int32_t w = width, h = height, stride = width;
    // Stops once either side is down to 1: an 8 x 2 image asked for three steps takes one and ends
    // as 4 x 1.
    for (int32_t i = 0; i < downsamples && w > 1 && h > 1; ++i)
    {
        Downsample<V>(current, w, h, stride);
        w /= 2;
        h /= 2;
        stride /= 2;
    }
    // The stride started equal to the width and was halved with it, so the rows lie packed and one
    // copy takes them all.
    std::memcpy(destination, current, size_t(w) * size_t(h) * 4 * sizeof(typename V::Channel));
}
} // namespace

void SwizzleARGBToRGBA(uint8_t* pixels, int32_t rowLength, int32_t rowCount)
{
    const size_t n = size_t(rowLength) * size_t(rowCount);
    for (size_t i = 0; i < n; ++i)
    {
        uint8_t* t = pixels + i * 4;
        // Held back because the shift down overwrites it first: (255, 10, 20, 30) becomes (10, 20,
        // 30, 255).
        const uint8_t a = t[0];
        t[0] = t[1];
        t[1] = t[2];
        t[2] = t[3];
        t[3] = a;
    }
}

void DilatePassRGBA8(const uint8_t* source, uint8_t* destination, int32_t width, int32_t height, int32_t stride,
                     const int32_t* charts)
{
    DilatePass<Bytes>(source, destination, width, height, stride, charts);
}

void DilatePassRGBAHalf(const uint16_t* source, uint16_t* destination, int32_t width, int32_t height, int32_t stride,
                        const int32_t* charts)
{
    DilatePass<Halves>(source, destination, width, height, stride, charts);
}

void Downsample2x2RGBA8(uint8_t* image, int32_t width, int32_t height, int32_t stride)
{
    Downsample<Bytes>(image, width, height, stride);
}

void Downsample2x2RGBAHalf(uint16_t* image, int32_t width, int32_t height, int32_t stride)
{
    Downsample<Halves>(image, width, height, stride);
}

void DilateAndDownsampleRGBA8(const uint8_t* image, int32_t width, int32_t height, int32_t downsamples,
                              int32_t dilations, uint8_t* destination, const int32_t* charts)
{
    DilateAndDownsample<Bytes>(image, width, height, downsamples, dilations, destination, charts);
}

void DilateAndDownsampleRGBAHalf(const uint16_t* image, int32_t width, int32_t height, int32_t downsamples,
                                 int32_t dilations, uint16_t* destination, const int32_t* charts)
{
    DilateAndDownsample<Halves>(image, width, height, downsamples, dilations, destination, charts);
}
