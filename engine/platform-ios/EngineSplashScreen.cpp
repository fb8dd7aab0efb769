/*
 * Plays the start-up splash as a small state machine driven by the engine clock and draws it
 * through the graphics device. SplashSequenceDraw, registered with the frame-step services, starts
 * the sequence on its first draw; later draws advance it, then paint the background quad and the
 * logos over it. Everything works on the one s_Splash record, where a phase has a start and a
 * length and gives way to the next once that length has passed. Fades, zooms and layout are worked
 * out from the clock on each draw, not stepped per frame.
 */
#include "engine/platform-ios/EngineSplashScreen.h"

#include <algorithm>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Rectf.h"
#include "engine/core/registration/EngineEventCallbacks.h"
#include "engine/core/registration/FrameStepServices.h"
#include "engine/core/time/EngineClock.h"
#include "engine/player/screen/ScreenManager.h"
#include "engine/player/settings/BuiltinResourceTable.h"
#include "engine/player/settings/PlayerSettings.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPassContext.h"
#include "engine/shaders/materials/Material.h"
#include "engine/sprites/Sprite.h"
#include "engine/sprites/SpriteRenderData.h"
#include "engine/textures/BuiltinTextures.h"
#include "engine/textures/Texture2D.h"

// Sections: state and settings, phases, background, drawing, registration.

namespace
{
const char* const kEngineLogoName = "OrvexSplash-cube.png";
const char* const kSplashShaderName = "Hidden/Internal-GUITexture";
constexpr double kFadeOutSeconds = 0.5;
constexpr double kMinimumLogoSeconds = 2.0;
constexpr double kLogoFadeSeconds = 0.8;
const ColorRGBAf kWhite(1, 1, 1, 1);
const ColorRGBAf kBlack(0, 0, 0, 1);

// state is 0 before the start, 1 while logos show, 2 during the fade-out and 3 when finished.
// splashStart is set once per sequence, while phaseStart and phaseDuration change with each logo
// and with the fade-out. The texture, colour, UV and aspect marked current belong to the logo of
// the running phase and are filled by the two setup functions. The pointers are plain ones, so
// they have to be dropped when the objects die.
struct SplashState
{
    int32_t state = 0;
    double splashStart = 0.0;
    double phaseStart = 0.0;
    double phaseDuration = 0.0;
    bool paused = false;
    double pauseTime = 0.0;
    float backgroundZoom = 0.0f;
    float logoZoom = 0.0f;
    Sprite* engineLogo = nullptr;
    float engineLogoAspect = 1.0f;
    float totalDuration = 2.0f;
    bool drawEngineLogoBelow = false;
    int32_t currentLogo = 0;
    Texture* currentTexture = nullptr;
    ColorRGBAf currentColor;
    Rectf currentUV;
    float currentAspect = 1.0f;
    Material* material = nullptr;
};
SplashState s_Splash;

const SplashScreenSettings* Settings()
{
    const PlayerSettings* settings = GetPlayerSettingsIfExists();
    return settings ? &settings->m_SplashScreen : nullptr;
}

// Logos are sprites: drawn from their render data's texture, over the
// sprite's rectangle of it.
Sprite* ResolveLogo(InstanceID id)
{
    return id ? dynamic_object_cast<Sprite>(PPtrToObject(id)) : nullptr;
}

// Backgrounds are whole textures.
Texture2D* ResolveBackground(InstanceID id)
{
    return id ? dynamic_object_cast<Texture2D>(PPtrToObject(id)) : nullptr;
}

float AspectOf(const Sprite& sprite)
{
    const Rectf& r = sprite.GetRect();
    // An empty rectangle counts as square, which avoids a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

// ---------------------------------------------------------------- phases

void SetupEngineSplashLogo(const SplashScreenLogo* entry)
{
    const SplashScreenSettings* settings = Settings();
    // A null entry means the engine logo is shown on its own; it then gets the two-second minimum.
    s_Splash.phaseDuration = std::max(entry ? double(entry->duration) : 0.0, kMinimumLogoSeconds);
    s_Splash.currentAspect = s_Splash.engineLogoAspect;
    s_Splash.currentTexture = s_Splash.engineLogo ? s_Splash.engineLogo->GetRenderData().GetTexture() : nullptr;
    // The engine logo is tinted by style, black for style 0 and white otherwise. Other logos get
    // plain white in SetupSplashLogo.
    s_Splash.currentColor = settings && settings->m_SplashScreenLogoStyle != 0 ? kWhite : kBlack;
    s_Splash.currentUV = s_Splash.engineLogo ? GetSpriteTextureUVRect(*s_Splash.engineLogo) : Rectf(0, 0, 1, 1);
}

// Answers false only when there are no settings or n is outside the list, which
// AdvanceSplashScreen takes as the end of the logos. An entry whose sprite can't be resolved still
// answers true and keeps its time slot, with a null texture.
bool SetupSplashLogo(int32_t n)
{
    const SplashScreenSettings* settings = Settings();
    if (!settings || n < 0 || size_t(n) >= settings->m_SplashScreenLogos.size())
    {
        s_Splash.currentTexture = nullptr;
        return false;
    }
    const SplashScreenLogo& entry = settings->m_SplashScreenLogos[size_t(n)];
    Sprite* logo = ResolveLogo(entry.logo.id);
    if (logo && logo == s_Splash.engineLogo)
        SetupEngineSplashLogo(&entry);
    else if (logo)
    {
        s_Splash.currentAspect = AspectOf(*logo);
        s_Splash.currentTexture = logo->GetRenderData().GetTexture();
        s_Splash.currentColor = kWhite;
        s_Splash.currentUV = GetSpriteTextureUVRect(*logo);
    }
    else
        s_Splash.currentTexture = nullptr;
    // Short entries are stretched: 0.5 seconds becomes 2, while 3 stays 3.
    s_Splash.phaseDuration = std::max(double(entry.duration), kMinimumLogoSeconds);
    return true;
}

// Moves on by at most one phase per call. The next phase starts at the present time, not at the
// planned end of the last one, so a long stall doesn't skip logos. While paused it does nothing,
// not even start the sequence.
void AdvanceSplashScreen()
{
    if (s_Splash.paused)
        return;
    if (s_Splash.state == 0)
        BeginSplashSequence();
    if (s_Splash.state == 3)
        return;
    const double now = ReadEngineClock();
    if (now - s_Splash.phaseStart < s_Splash.phaseDuration)
        return;
    if (s_Splash.state == 1)
    {
        s_Splash.currentLogo += 1;
        // Running off the list is what starts the fade-out: with two logos, currentLogo goes 0, 1,
        // 2, and 2 is refused.
        if (!SetupSplashLogo(s_Splash.currentLogo))
        {
            s_Splash.state = 2;
            s_Splash.phaseDuration = kFadeOutSeconds;
        }
    }
    else if (s_Splash.state == 2)
        s_Splash.state = 3;
    s_Splash.phaseStart = now;
}

// ---------------------------------------------------------------- background

bool IsPortrait(float width, float height)
{
    return width < height;
}

// The landscape picture is the required one: a portrait picture alone gives no background texture.
// A square screen counts as landscape, since IsPortrait needs the width to be below the height.
Texture2D* GetSplashBackgroundTexture(float width, float height)
{
    const SplashScreenSettings* settings = Settings();
    if (!settings)
        return nullptr;
    Texture2D* landscape = ResolveBackground(settings->m_SplashScreenBackgroundLandscape.id);
    if (!landscape)
        return nullptr;
    Texture2D* portrait = ResolveBackground(settings->m_SplashScreenBackgroundPortrait.id);
    return portrait && IsPortrait(width, height) ? portrait : landscape;
}

// Crops the picture evenly so that it fills the screen without distortion. Call it only after
// GetSplashBackgroundTexture has returned a texture for the same size, because the settings are
// used here without a null test. The portrait choice has to match that function's, or the
// rectangle would belong to the other picture.
Rectf GetSplashBackgroundUVRect(float width, float height)
{
    const SplashScreenSettings& settings = *Settings();
    const bool portrait =
        ResolveBackground(settings.m_SplashScreenBackgroundPortrait.id) != nullptr && IsPortrait(width, height);
    const float aspect =
        portrait ? settings.m_SplashScreenBackgroundPortraitAspect : settings.m_SplashScreenBackgroundLandscapeAspect;
    // f is the picture's width once scaled to the screen's height. Aspect 1.5 on 2000 by 1000
    // gives 1500, less than the screen, so sy = 0.75 keeps the middle three quarters of the
    // height. On 1000 by 1000 the picture is too wide, and sx = 0.667 keeps the middle two thirds
    // of its width.
    const float f = aspect * height;
    float sx = 1.0f, sy = 1.0f;
    if (width > f)
        sy = width > 0.0f ? height * aspect / width : 1.0f;
    else
        sx = f > 0.0f ? width / f : 1.0f;
    const Rectf uv =
        portrait ? settings.m_SplashScreenBackgroundPortraitUvs : settings.m_SplashScreenBackgroundLandscapeUvs;
    return Rectf(uv.x + (uv.width - sx * uv.width) / 2, uv.y + (uv.height - sy * uv.height) / 2, sx * uv.width,
                 sy * uv.height);
}

// ---------------------------------------------------------------- drawing

Material* SplashMaterial()
{
    // Made on first use and then kept in s_Splash. If the mapper or the shader is missing, nothing
    // is stored and the next draw tries again.
    if (s_Splash.material)
        return s_Splash.material;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper ? mapper->FindShader(CoreString(kSplashShaderName)) : nullptr;
    if (shader)
        s_Splash.material = Material::CreateMaterial(shader, kHideAndDontSave);
    return s_Splash.material;
}

void DrawSplashQuad(const Rectf& rect, Texture* texture, const ColorRGBAf& color, const Rectf& uv)
{
    Material* material = SplashMaterial();
    ShaderPassContext* context = GetGlobalShaderPassContextPtr();
    // With one of the three missing, only this quad is left out and the rest of the splash goes
    // on.
    if (!material || !context || !texture)
        return;
    static const FastPropertyName kMainTex("_MainTex");
    material->SetTexture(kMainTex, texture->GetInstanceID());
    material->SetPassOfSubShader(0, *context, 0);
    GfxDevice& device = GetGfxDevice();
    device.ImmediateBegin(kPrimitiveQuads);
    // Each channel is handed over halved, so opaque white goes out as 0.5 four times.
    device.ImmediateColor(color.r * 0.5f, color.g * 0.5f, color.b * 0.5f, color.a * 0.5f);
    // Each texture coordinate is given just before the vertex it belongs to. The corners run
    // bottom left, top left, top right, bottom right.
    device.ImmediateTexCoordAll(uv.x, uv.y, 0);
    device.ImmediateVertex(rect.x, rect.y, 0);
    device.ImmediateTexCoordAll(uv.x, uv.y + uv.height, 0);
    device.ImmediateVertex(rect.x, rect.y + rect.height, 0);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y + uv.height, 0);
    device.ImmediateVertex(rect.x + rect.width, rect.y + rect.height, 0);
    device.ImmediateTexCoordAll(uv.x + uv.width, uv.y, 0);
    device.ImmediateVertex(rect.x + rect.width, rect.y, 0);
    device.ImmediateEnd();
}

// Draws one logo as large as fits into rect without distortion. Its opacity comes from the start
// and end times and overwrites the alpha in color. With anchored, the scaled box keeps its lower
// edge at rect.y; otherwise it stays centred in rect.
void DrawSplashLogo(const Rectf& rect, Texture* texture, const Rectf& uv, bool zoomIn, bool anchored, ColorRGBAf color,
                    float aspect, float scale, double now, double start, double end)
{
    if (!texture)
        return;
    const double alpha = SplashLogoAlpha(now, start, end);
    if (alpha <= 0.0)
        return;
    color.a = float(alpha);
    // The zoom reaches full scale exactly at the end time. With logoZoom 0.6 and 2 seconds left
    // the factor is 1 / (2 * 0.6 * 0.05 + 1) = 0.943, so the logo grows by about 6 percent over a
    // two-second slot.
    const float k = scale * (zoomIn ? float(1.0 / ((end - now) * s_Splash.logoZoom * 0.05 + 1.0)) : 1.0f);
    const float bw = k * rect.width, bh = k * rect.height;
    const float bx = rect.x + (rect.width - bw) / 2;
    const float by = anchored ? rect.y : rect.y + (rect.height - bh) / 2;
    // A box of 400 by 100 with aspect 2 gives lw = min(400, 200) = 200 and lh = min(100, 200) =
    // 100.
    const float lw = std::min(bw, bh * aspect), lh = std::min(bh, aspect > 0 ? bw / aspect : bh);
    DrawSplashQuad(Rectf(bx + (bw - lw) / 2, by + (bh - lh) / 2, lw, lh), texture, color, uv);
}

// Pixels with the origin at the bottom left, y up, over the whole screen.
void LoadScreenPixelMatrix(GfxDevice& device, float width, float height)
{
    RectInt viewport;
    viewport.width = int32_t(width);
    viewport.height = int32_t(height);
    device.SetViewport(viewport);
    Matrix4x4f projection, identity;
    projection.MakeOrthographic(0, width, 0, height, -1, 100);
    identity.MakeIdentity();
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(identity);
    device.SetWorldMatrix(identity);
}

void DrawSplashScreen(bool clear)
{
    // Advancing comes first so that the code below draws the state that holds now. It happens even
    // if the device then turns out to be in an invalid state.
    AdvanceSplashScreen();
    GfxDevice& device = GetGfxDevice();
    if (!device.IsValidState())
    {
        device.HandleInvalidState();
        return;
    }
    // The frame is ended below only if it was begun here, so this works both inside a caller's
    // frame and on its own.
    const bool openedFrame = !device.IsInsideFrame();
    if (openedFrame)
        device.BeginFrame();
    const SplashScreenSettings* settings = Settings();
    if (clear && settings)
    {
        const ColorRGBAf& c = settings->m_SplashScreenBackgroundColor;
        const float color[4] = {c.r, c.g, c.b, c.a};
        device.Clear(kGfxClearColor | kGfxClearDepth | kGfxClearStencil, color, 1.0f, 0);
    }
    // These must be read before LoadScreenPixelMatrix replaces them, as they are put back at the
    // end.
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix(),
                     projection = device.GetProjectionMatrix();
    const RectInt viewport = device.GetViewport();
    ScreenManager* screen = GetScreenManagerPtr();
    const float width = screen ? float(screen->GetWidth()) : float(viewport.width);
    const float height = screen ? float(screen->GetHeight()) : float(viewport.height);
    LoadScreenPixelMatrix(device, width, height);
    if (s_Splash.state != 3)
    {
        const double now = ReadEngineClock();
        ColorRGBAf background = GetSplashBackgroundColor(width, height);
        if (s_Splash.state == 2 && !s_Splash.paused)
        {
            // The factor 2 is 1 / kFadeOutSeconds, so the two must change together. t runs from 0
            // to 1 and the cubic eases both ends: after 0.125 seconds t is 0.25 and the alpha
            // 0.844, after 0.25 seconds the alpha is 0.5.
            const double t = std::clamp(2.0 * std::min(now - s_Splash.phaseStart, kFadeOutSeconds), 0.0, 1.0);
            background.a = float(1.0 - (3 * t * t - 2 * t * t * t));
        }
        const Rectf screenRect(0, 0, width, height);
        if (Texture2D* texture = GetSplashBackgroundTexture(width, height))
        {
            const Rectf uv = GetSplashBackgroundUVRect(width, height);
            const double z = s_Splash.backgroundZoom * 0.05;
            // k is the share of the picture still shown. It starts at 1 and shrinks steadily,
            // which looks like a slow zoom in. With backgroundZoom 0.2 and a total of 10 seconds,
            // z is 0.01 and k reaches 1 / 1.1 = 0.909 at the end. Without animation it stays 1.
            const double k = (z * (s_Splash.totalDuration - (now - s_Splash.splashStart)) + 1.0) /
                             (z * s_Splash.totalDuration + 1.0);
            const float kw = float(k) * uv.width, kh = float(k) * uv.height;
            DrawSplashQuad(screenRect, texture, background,
                           Rectf(uv.x + (uv.width - kw) / 2, uv.y + (uv.height - kh) / 2, kw, kh));
        }
        else
            DrawSplashQuad(screenRect, GetWhiteTexture(), background, Rectf(0, 0, 1, 1));

        if (s_Splash.state == 1)
        {
            const float m = std::min(width, height);
            // A quarter of the longer side's surplus stays free at either end. On 1920 by 1080
            // this gives x = 210, y = 0, w = 1500 and h = 1080.
            const float x = (width - m) / 4, y = (height - m) / 4, w = (width + m) / 2, h = (height + m) / 2;
            const double phaseEnd = s_Splash.phaseStart + s_Splash.phaseDuration;
            if (s_Splash.drawEngineLogoBelow)
            {
                // The logo of the running phase takes the upper half and, being anchored, grows
                // upwards from the middle line.
                DrawSplashLogo(Rectf(x, height / 2, w, height / 2), s_Splash.currentTexture, s_Splash.currentUV, true,
                               true, s_Splash.currentColor, s_Splash.currentAspect, 0.8f, now, s_Splash.phaseStart,
                               phaseEnd);
                const bool light = settings && settings->m_SplashScreenLogoStyle != 0;
                // The engine logo follows the times of the whole splash, not of one phase, so it
                // fades in and out once while the logos above it change. On 1920 by 1080 its box
                // runs from 183.6 to 410.4, below the middle line at 540. engineLogo can't be null
                // here, because BeginSplashSequence sets drawEngineLogoBelow only after finding
                // it.
                DrawSplashLogo(Rectf(x, y + 0.15f * h + 0.125f * h - 0.105f * m, w, 0.21f * m),
                               s_Splash.engineLogo->GetRenderData().GetTexture(),
                               GetSpriteTextureUVRect(*s_Splash.engineLogo), false, false, light ? kWhite : kBlack,
                               s_Splash.engineLogoAspect, 1.0f, now, s_Splash.splashStart,
                               s_Splash.splashStart + s_Splash.totalDuration);
            }
            else
            {
                // The engine logo is recognised by its texture. It gets a centred strip 0.21 of
                // the shorter side high at full scale, while other logos get the whole area at
                // 0.8.
                const bool engine = s_Splash.currentTexture && s_Splash.engineLogo &&
                                    s_Splash.currentTexture == s_Splash.engineLogo->GetRenderData().GetTexture();
                const Rectf rect = engine ? Rectf(x, y + h / 2 - 0.105f * m, w, 0.21f * m) : Rectf(x, y, w, h);
                DrawSplashLogo(rect, s_Splash.currentTexture, s_Splash.currentUV, true, false, s_Splash.currentColor,
                               s_Splash.currentAspect, engine ? 1.0f : 0.8f, now, s_Splash.phaseStart, phaseEnd);
            }
        }
    }
    // The caller's viewport and matrices come back even when a finished splash drew nothing.
    device.SetViewport(viewport);
    device.SetProjectionMatrix(projection);
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    if (openedFrame)
        device.EndFrame();
}
} // namespace

// ---------------------------------------------------------------- interface

Rectf GetSpriteTextureUVRect(const Sprite& sprite)
{
    const Texture2D* texture = sprite.GetRenderData().GetTexture();
    const Rectf& r = sprite.GetRenderData().textureRect;
    const float w = texture ? float(texture->GetDataWidth()) : 0.0f,
                h = texture ? float(texture->GetDataHeight()) : 0.0f;
    if (w <= 0 || h <= 0)
        return Rectf(0, 0, 1, 1);
    // The sprite may cover just part of its texture: a rectangle at (128, 0) of 256 by 64 in a 512
    // by 256 texture becomes (0.25, 0, 0.5, 0.25).
    return Rectf(r.x / w, r.y / h, r.width / w, r.height / h);
}

double SplashLogoAlpha(double now, double start, double end)
{
    // The nearer end of the slot decides. A two-second slot rises for 0.8 seconds, holds 1 for 0.4
    // and falls for 0.8, so 0.4 seconds in the result is 0.5. Times outside the slot give 0.
    return std::clamp(std::min(now - start, end - now) / kLogoFadeSeconds, 0.0, 1.0);
}

SplashLogoView GetSplashLogoView()
{
    SplashLogoView v;
    v.texture = s_Splash.currentTexture;
    v.uv = s_Splash.currentUV;
    v.color = s_Splash.currentColor;
    v.aspect = s_Splash.currentAspect;
    v.phaseStart = s_Splash.phaseStart;
    v.phaseDuration = s_Splash.phaseDuration;
    return v;
}

Texture* GetSplashBackground(float width, float height, Rectf* uv)
{
    Texture2D* texture = GetSplashBackgroundTexture(width, height);
    // Without a texture the caller's uv is left untouched.
    if (texture && uv)
        *uv = GetSplashBackgroundUVRect(width, height);
    return texture;
}

ColorRGBAf GetSplashBackgroundColor(float width, float height)
{
    // A picture is drawn untinted, so neither the stored colour nor the overlay touches it.
    if (GetSplashBackgroundTexture(width, height))
        return kWhite;
    const SplashScreenSettings* settings = Settings();
    if (!settings)
        return kBlack;
    ColorRGBAf c = settings->m_SplashScreenBackgroundColor;
    const float o = std::max(0.0f, settings->m_SplashScreenOverlayOpacity);
    if (o <= 0.0f)
        return c;
    if (settings->m_SplashScreenLogoStyle == 1)
    {
        // Blends towards black until, at full opacity, the brightest channel is 0.5. For m = 0.8,
        // k = 1 - 0.5 / 0.8 = 0.375 and 0.8 * 0.625 = 0.5; with opacity 0.5, k is 0.1875 and the
        // channel ends at 0.65. Darker colours are left alone, as k would turn negative.
        const float m = std::max(c.r, std::max(c.g, c.b));
        if (m > 0.5f)
        {
            const float k = (1.0f - 0.5f / m) * o;
            c = ColorRGBAf(c.r * (1 - k), c.g * (1 - k), c.b * (1 - k), c.a * (1 - k) + k);
        }
    }
    else
    {
        // The mirror case blends towards white until the darkest channel is 0.5: for n = 0.2, k is
        // 0.375 and 0.2 * 0.625 + 0.375 = 0.5.
        const float n = std::min(c.r, std::min(c.g, c.b));
        if (n < 0.5f)
        {
            const float k = (1.0f - 0.5f / (1.0f - n)) * o;
            c = ColorRGBAf(c.r * (1 - k) + k, c.g * (1 - k) + k, c.b * (1 - k) + k, c.a * (1 - k) + k);
        }
    }
    return c;
}

bool SplashSequenceIsEnabled()
{
    const SplashScreenSettings* settings = Settings();
    return settings && settings->m_ShowOrvexSplashScreen;
}

void BeginSplashSequence()
{
    s_Splash.state = 1;
    s_Splash.splashStart = s_Splash.phaseStart = ReadEngineClock();
    const SplashScreenSettings* settings = Settings();
    const int32_t animation = settings ? settings->m_SplashScreenAnimation : 0;
    if (animation == 2)
    {
        s_Splash.backgroundZoom = settings->m_SplashScreenBackgroundAnimationZoom;
        s_Splash.logoZoom = settings->m_SplashScreenLogoAnimationZoom;
    }
    else if (animation == 1)
    {
        s_Splash.backgroundZoom = 0.2f;
        s_Splash.logoZoom = 0.6f;
    }
    else
        s_Splash.backgroundZoom = s_Splash.logoZoom = 0.0f;
    BuiltinResourceTable* builtins = GetBuiltinResourceTable();
    s_Splash.engineLogo =
        builtins ? dynamic_object_cast<Sprite>(builtins->Find(&Sprite::s_TypeRecord, kEngineLogoName)) : nullptr;
    if (!s_Splash.engineLogo || !settings)
        return;
    s_Splash.engineLogoAspect = AspectOf(*s_Splash.engineLogo);
    double total = 0.0;
    bool listsEngineLogo = false;
    for (const SplashScreenLogo& entry : settings->m_SplashScreenLogos)
    {
        // Uses the same minimum as the phases, or the total would fall short of the time the logos
        // really take: durations 1 and 3 count as 2 + 3 = 5.
        total += std::max(double(entry.duration), kMinimumLogoSeconds);
        listsEngineLogo = listsEngineLogo || ResolveLogo(entry.logo.id) == s_Splash.engineLogo;
    }
    s_Splash.totalDuration = float(std::max(total, kMinimumLogoSeconds));
    // An engine logo that the list already contains isn't drawn a second time below the others.
    s_Splash.drawEngineLogoBelow = !listsEngineLogo && settings->m_ShowOrvexSplashLogo;
    s_Splash.currentLogo = 0;
    SetupSplashLogo(0);
    if (!s_Splash.currentTexture && settings->m_ShowOrvexSplashLogo)
    {
        // No logo of the game's own: the engine logo alone, for two seconds.
        s_Splash.drawEngineLogoBelow = false;
        SetupEngineSplashLogo(nullptr);
    }
}

// Answers true when there is nothing left to show. Before the start it only reports whether the
// splash is switched off; the first draw, not this call, begins the sequence.
bool SplashSequenceUpdate()
{
    if (s_Splash.state != 0)
    {
        AdvanceSplashScreen();
        return s_Splash.state == 3;
    }
    return !SplashSequenceIsEnabled();
}

bool SplashSequenceIsFading()
{
    // Stays true after the fade has finished, since state 3 counts too.
    return s_Splash.state > 1;
}

// Cuts the remaining logos short: state 2 draws the background alone, fading from now.
void SplashSequenceBeginFadeOut()
{
    s_Splash.state = 2;
    s_Splash.phaseDuration = kFadeOutSeconds;
    s_Splash.phaseStart = ReadEngineClock();
}

void SplashSequenceHoldClock(bool paused)
{
    const double now = ReadEngineClock();
    if (paused)
    {
        s_Splash.pauseTime = now;
        s_Splash.paused = true;
    }
    else
    {
        // Shifting the start by the length of the pause keeps the phase where it was: held 1.5
        // seconds in for 10 seconds, it resumes at 1.5. Without a pause before it, a release
        // changes nothing.
        if (s_Splash.paused)
            s_Splash.phaseStart += now - s_Splash.pauseTime;
        s_Splash.paused = false;
    }
}

void SplashSequenceDraw()
{
    // Clearing stops once the fade-out begins, so that what the frame already holds is kept
    // beneath the fading background.
    if (!SplashSequenceUpdate())
        DrawSplashScreen(s_Splash.state < 2);
}

int32_t GetSplashScreenState()
{
    return s_Splash.state;
}

void ResetSplashScreen()
{
    // The pointer is taken out first because the reset below wipes it, and the material would then
    // never be destroyed.
    Material* material = s_Splash.material;
    s_Splash = SplashState();
    if (material)
        Object::DestroyObject(material);
}

namespace
{
// Every object is gone by now, the splash material with them.
void ForgetSplashObjects()
{
    // Unlike ResetSplashScreen this must not destroy the material, whose pointer is already dead.
    // With the record cleared, a later draw makes a new one.
    s_Splash = SplashState();
}
} // namespace

void RegisterEngineSplashScreen()
{
    FrameStepServices& services = GetFrameStepServices();
    services.splashSequenceFinished = &SplashSequenceUpdate;
    services.splashSequenceDraw = &SplashSequenceDraw;
    // Without this callback s_Splash would go on pointing at destroyed sprites, textures and the
    // material.
    GetEngineEventCallbacks().afterDestroyAllObjects().Register(&ForgetSplashObjects);
}
