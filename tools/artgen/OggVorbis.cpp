// Clips into Ogg Vorbis through libvorbis's encoder. The stream's serial
// number comes from the clip's name, so the same clip gives the same bytes.
#include <vorbis/vorbisenc.h>

#include <cstring>

#include "tools/artgen/Palette.h"
#include "tools/artgen/Sound.h"

namespace artgen
{
namespace
{
// Copies the page at once because its pointers lead into the stream's own buffers, which later
// libogg calls may reuse. The header must precede the body.
void Append(std::vector<uint8_t>& out, const ogg_page& page)
{
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}
} // namespace

// Encodes one channel at a variable bit rate. On a refused clip or setting it returns false with
// error filled and out empty.
bool EncodeOggVorbis(const Clip& clip, float quality, std::vector<uint8_t>& out, std::string& error)
{
    out.clear();
    if (clip.pcm.empty() || clip.rate < 8000 || clip.rate > 48000)
        return error = clip.name + ": a clip to encode has samples and a rate from 8000 to 48000", false;
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, clip.rate, quality) != 0)
    {
        vorbis_info_clear(&info);
        return error = clip.name + ": the encoder refuses the rate or quality", false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add_tag(&comment, "TITLE", clip.name.c_str());
    // A negative loopStart means the clip has no loop, and neither tag is written.
    if (clip.loopStart >= 0)
    {
        vorbis_comment_add_tag(&comment, "LOOP_BEGIN", std::to_string(clip.loopStart).c_str());
        vorbis_comment_add_tag(&comment, "LOOP_END", std::to_string(clip.loopEnd).c_str());
    }
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    // The mask keeps 31 bits, so the serial number fits a non-negative int.
    ogg_stream_init(&stream, int(SeedOf(clip.name) & 0x7FFFFFFF));
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    ogg_page page;
    // Flushing forces the three header packets out, so that audio starts on a fresh page as Vorbis
    // in Ogg requires.
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);
    const size_t chunk = 4096;
    size_t at = 0;
    bool done = false;
    while (!done)
    {
        // A clip of 10000 samples goes in as 4096, 4096, 1808 and then 0. The zero-length write
        // tells the encoder that the input has ended.
        const size_t n = std::min(chunk, clip.pcm.size() - at);
        if (n == 0)
            vorbis_analysis_wrote(&dsp, 0);
        else
        {
            float** buffer = vorbis_analysis_buffer(&dsp, int(n));
            // Dividing by 32768 maps 16-bit samples to the range from -1 to just under 1: 16384
            // becomes 0.5.
            for (size_t i = 0; i < n; ++i)
                buffer[0][i] = float(clip.pcm[at + i]) / 32768.f;
            vorbis_analysis_wrote(&dsp, int(n));
            at += n;
        }
        // Each write may release several blocks or none, so all that are ready are drained before
        // more samples go in.
        while (vorbis_analysis_blockout(&dsp, &block) == 1)
        {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet))
            {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0)
                {
                    Append(out, page);
                    done = done || ogg_page_eos(&page);
                }
            }
        }
        if (n == 0)
            done = true;
    }
    while (ogg_stream_flush(&stream, &page) != 0)
        Append(out, page);
    // The block and dsp state are cleared before info, because the dsp state refers to it.
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return !out.empty();
}
} // namespace artgen
