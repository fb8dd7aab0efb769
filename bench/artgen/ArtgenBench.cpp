// Each family of the art generator, from its parameters to PNG bytes (drawing,
// packing, encoding), against libpng alone writing the same packed pictures
// (so the generators' own cost is what the ratio shows); the sound, from the
// scores to Ogg bytes, against the encoder alone on the same samples. At the
// end, the whole generation's time on this one thread and the ratios.
#include <benchmark/benchmark.h>

#include <png.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/artgen/Sheets.h"
#include "tools/artgen/Sound.h"

namespace
{
using namespace artgen;

// The packed pictures of a family, made once, as libpng's input.
const std::vector<Picture>& PackedPictures(const Family& family)
{
    // Keyed by family name and kept for the whole process, so the benchmark and the closing
    // summary in main share one set. References into a std::map stay valid when other families are
    // added later.
    static std::map<std::string, std::vector<Picture>> cache;
    auto it = cache.find(family.name);
    if (it != cache.end())
        return it->second;
    std::vector<Picture> pictures;
    for (const SheetContent& s : family.make())
    {
        PackedSheet packed;
        std::string error;
        // A sheet that fails to pack is left out, so PlainPNG gets only pictures that were really
        // packed.
        if (PackSheet(s, packed, error))
            pictures.push_back(ToPicture(packed.image));
    }
    // Returns the element inside the map, not the local vector that was moved into it.
    return cache[family.name] = std::move(pictures);
}

// Output callback for libpng. The io pointer is the vector PlainPNG passed to png_set_write_fn,
// and each piece is appended to it.
void Write(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
// Nothing to do for output in memory, but it must be given: with a null flush function libpng
// falls back to its own, which treats the io pointer as a FILE.
void Flush(png_structp) {}

// libpng by hand, with the engine encoder's settings (RGBA, level 1).
size_t PlainPNG(const Picture& p, std::vector<uint8_t>& out)
{
    // Keeps the capacity, so a buffer reused over many pictures soon stops allocating.
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back here, where setjmp then returns non-zero. The
    // structs are freed and the size 0 adds nothing to the caller's byte count.
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        return 0;
    }
    png_set_write_fn(png, &out, &Write, &Flush);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_RGB_ALPHA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The buffer's last row is written first, which turns a bottom-up picture into PNG's top-down
    // order. For a picture 4 wide and 3 high the rows start at bytes 32, 16 and 0.
    for (int32_t y = p.height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(p.rgba.data() + size_t(y) * size_t(p.width) * 4));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out.size();
}

std::map<std::string, double> gGenerator, gPlain; // seconds per run, by family

// The drawing in make() is inside the timed loop along with packing and encoding, and nothing
// comes from the cache.
void BM_Family(benchmark::State& state, const Family* family)
{
    size_t bytes = 0;
    for (auto _ : state)
    {
        // Reset on each iteration, so the counter gives the size of one pass and not the sum over
        // all iterations.
        bytes = 0;
        for (const SheetContent& s : family->make())
        {
            PackedSheet packed;
            std::string error;
            std::vector<uint8_t> png;
            PackSheet(s, packed, error);
            EncodePicturePNG(ToPicture(packed.image), png);
            bytes += png.size();
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = double(bytes);
}

void BM_PlainLibpng(benchmark::State& state, const Family* family)
{
    // Fetched before the loop, so a first call that has to draw and pack the family is not timed.
    const std::vector<Picture>& pictures = PackedPictures(*family);
    std::vector<uint8_t> out;
    size_t bytes = 0;
    for (auto _ : state)
    {
        bytes = 0;
        for (const Picture& p : pictures)
            bytes += PlainPNG(p, out);
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["png_bytes"] = double(bytes);
}

void BM_Sound(benchmark::State& state)
{
    for (auto _ : state)
        for (const Score& s : GameScores())
        {
            Clip c;
            std::string error;
            std::vector<uint8_t> ogg;
            RenderScore(s.name, s.text, c, error);
            // The same choice of 0.1 for music and 0.3 for the rest is repeated in BM_PlainVorbis
            // and in main; change them together, or the timings compare different encodes.
            EncodeOggVorbis(c, s.music ? 0.1f : 0.3f, ogg, error);
            benchmark::DoNotOptimize(ogg.data());
        }
}

void BM_PlainVorbis(benchmark::State& state)
{
    std::vector<Clip> clips;
    for (const Score& s : GameScores())
    {
        Clip c;
        std::string error;
        RenderScore(s.name, s.text, c, error);
        // Every score adds a clip, whatever RenderScore returned, so clips[i] still belongs to
        // GameScores()[i] in the timed loop.
        clips.push_back(std::move(c));
    }
    for (auto _ : state)
        for (size_t i = 0; i < clips.size(); ++i)
        {
            std::vector<uint8_t> ogg;
            std::string error;
            EncodeOggVorbis(clips[i], GameScores()[i].music ? 0.1f : 0.3f, ogg, error);
            benchmark::DoNotOptimize(ogg.data());
        }
}

// Wall time of a single call, without repetition; the steady clock is not disturbed by changes of
// the system time.
double Seconds(const std::function<void()>& f)
{
    const auto t0 = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
} // namespace

int main(int argc, char** argv)
{
    // Registered at run time because the families come from a list. The benchmarks keep the
    // address of f and use it after this loop, so the list behind Families() has to outlive it.
    for (const Family& f : Families())
    {
        benchmark::RegisterBenchmark((std::string("Family/") + f.name).c_str(), BM_Family, &f)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("PlainLibpng/") + f.name).c_str(), BM_PlainLibpng, &f)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Sound/all", BM_Sound)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PlainVorbis/all", BM_PlainVorbis)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    // A filter on the command line narrows this run only; the summary below still goes through the
    // families and scores.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // One whole generation on this thread, family by family, and its ratio to
    // libpng alone: what the goal of two minutes on one core is read by.
    double total = 0, plain = 0;
    std::printf("\n%-10s %10s %10s %7s\n", "family", "generate", "libpng", "ratio");
    for (const Family& f : Families())
    {
        const double g = Seconds(
            [&]
            {
                for (const SheetContent& s : f.make())
                {
                    PackedSheet packed;
                    std::string error;
                    std::vector<uint8_t> png;
                    PackSheet(s, packed, error);
                    EncodePicturePNG(ToPicture(packed.image), png);
                }
            });
        // Kept out of the timed call: if a filter skipped this family's libpng benchmark, the
        // pictures are drawn and packed here first.
        const std::vector<Picture>& pictures = PackedPictures(f);
        std::vector<uint8_t> out;
        const double p = Seconds(
            [&]
            {
                for (const Picture& pic : pictures)
                    PlainPNG(pic, out);
            });
        // With 3.0 s for the generator and 1.5 s for libpng this prints 2.0x; a time of zero
        // prints 0.0 instead of dividing by it.
        std::printf("%-10s %9.3fs %9.3fs %6.1fx\n", f.name, g, p, p > 0 ? g / p : 0.0);
        total += g, plain += p;
    }
    const double sound = Seconds(
        [&]
        {
            for (const Score& s : GameScores())
            {
                Clip c;
                std::string error;
                std::vector<uint8_t> ogg;
                RenderScore(s.name, s.text, c, error);
                EncodeOggVorbis(c, s.music ? 0.1f : 0.3f, ogg, error);
            }
        });
    std::printf("%-10s %9.3fs\n", "sound", sound);
    // Sound counts in the total time but not in the ratio: 40 s of pictures, 10 s of sound and 8 s
    // of libpng give 50.00 s and 5.0x.
    std::printf("all art and sound: %.2f s on one thread (goal: under 120 s); the pictures %.1fx libpng alone\n",
                total + sound, plain > 0 ? total / plain : 0.0);
    return 0;
}
