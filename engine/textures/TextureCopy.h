#pragma once
// Copies between two textures of any kind on the device: the whole texture,
// every level of one element, one level of one element, or a rectangle of
// one level of one element (an element is a cube face, an array layer, or
// a whole volume). Where both textures keep readable pixels the CPU copies
// follow. Each operation checks its arguments in a fixed order, reports the
// first violation and copies nothing.
#include <cstdint>

class Texture;

bool ValidateCopyTextureNotNull(Texture* src, Texture* dst);
bool ValidateCopyTextureElementMip(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement,
                                   int32_t dstMip);
bool GraphicsCopyTexture(Texture* src, Texture* dst);
bool GraphicsCopyTextureElement(Texture* src, int32_t srcElement, Texture* dst, int32_t dstElement);
bool GraphicsCopyTextureElementMip(Texture* src, int32_t srcElement, int32_t srcMip, Texture* dst, int32_t dstElement,
                                   int32_t dstMip);
bool GraphicsCopyTextureRegion(Texture* src, int32_t srcElement, int32_t srcMip, int32_t srcX, int32_t srcY,
                               int32_t srcWidth, int32_t srcHeight, Texture* dst, int32_t dstElement, int32_t dstMip,
                               int32_t dstX, int32_t dstY);
