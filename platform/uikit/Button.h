#pragma once
// Buttons: a view with a type, a title per control state, a background
// colour and target actions per control event. A finger lifted inside the
// button sends the touch-up-inside event (64).
#include "platform/uikit/View.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace plat::ui
{
enum ControlEvents : uint64_t
{
    kControlEventTouchDown = 1,
    kControlEventTouchUpInside = 64,
};

enum ButtonType : int64_t
{
    kButtonTypeCustom = 0,
    kButtonTypeRoundedRect = 1,
};

// A colour as four components; clear is all zero.
struct Color
{
    double r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Color&) const = default;
    static Color White() { return {1, 1, 1, 1}; }
    static Color Black() { return {0, 0, 0, 1}; }
    static Color Clear() { return {}; }
};

class Button : public View
{
public:
    explicit Button(ButtonType type) : m_Type(type) {}
    std::string className() const override { return "UIButton"; }
    ButtonType buttonType() const { return m_Type; }
    void setTitle(const std::string& title, uint64_t state) { m_Titles[state] = title; }
    std::string title(uint64_t state) const;
    void setBackgroundColor(const Color& c) { m_Background = c; }
    const Color& backgroundColor() const { return m_Background; }
    void addTarget(std::function<void(Button&)> action, uint64_t events);
    void sendActionsForControlEvents(uint64_t events);

    void touchesEnded(const TouchSet& touches, const Event& event) override;

private:
    ButtonType m_Type;
    std::map<uint64_t, std::string> m_Titles;
    Color m_Background = Color::Clear();
    std::vector<std::pair<uint64_t, std::function<void(Button&)>>> m_Actions;
};
} // namespace plat::ui
