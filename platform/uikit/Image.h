#pragma once
// Images as the shell and the Game Center stand-in pass them around: PNG
// bytes with their size. Nothing is decoded beyond the header, which is all
// the callers ask of an image besides its PNG representation.
#include "platform/coregraphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat::ui
{
class Image
{
public:
    // Null unless `png` starts with a PNG signature and a well-formed header
    // chunk with a non-zero size.
    static std::shared_ptr<Image> WithPNGData(std::vector<uint8_t> png, double scale = 1);
    // Reads a PNG file; null when missing or not a PNG.
    static std::shared_ptr<Image> WithContentsOfFile(const std::string& path, double scale = 1);

    // In points: pixels divided by scale.
    cg::Size size() const { return {double(m_Width) / m_Scale, double(m_Height) / m_Scale}; }
    double scale() const { return m_Scale; }
    uint32_t pixelWidth() const { return m_Width; }
    uint32_t pixelHeight() const { return m_Height; }
    const std::vector<uint8_t>& PNGRepresentation() const { return m_Png; }

private:
    std::vector<uint8_t> m_Png;
    uint32_t m_Width = 0, m_Height = 0;
    double m_Scale = 1;
};
} // namespace plat::ui
