// Sections: emoji filter, creation, requests, showing and hiding, system
// keyboard notifications, placing, queries, rotation, C functions.
#include "Classes/UI/Keyboard.h"

#include "Classes/ShellApi.h"
#include "Classes/ShellFlags.h"
#include "engine/platform-ios/EngineShellApi.h"
#include "platform/core/AssertionHandler.h"
#include "platform/core/HostConfig.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/TextField.h"
#include "platform/uikit/TextView.h"
#include "platform/uikit/Toolbar.h"

#include <algorithm>
#include <any>

namespace ui = plat::ui;
namespace cg = plat::cg;

// ---------------------------------------------------------------- emoji filter

namespace
{
std::u16string ToUtf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();)
    {
        const uint8_t lead = uint8_t(s[i]);
        uint32_t cp = lead;
        size_t n = 1;
        if (lead >= 0xF0 && lead < 0xF8)
            n = 4, cp = lead & 0x07;
        else if (lead >= 0xE0 && lead < 0xF0)
            n = 3, cp = lead & 0x0F;
        else if (lead >= 0xC0 && lead < 0xE0)
            n = 2, cp = lead & 0x1F;
        bool ok = i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k)
        {
            const uint8_t c = uint8_t(s[i + k]);
            ok = (c & 0xC0) == 0x80;
            cp = (cp << 6) | (c & 0x3F);
        }
        if (!ok || (n == 1 && lead >= 0x80))
        {
            // A malformed byte stands for itself, as the replacement character would.
            out.push_back(u'\uFFFD');
            ++i;
            continue;
        }
        if (cp >= 0x10000)
        {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(char16_t(cp));
        i += n;
    }
    return out;
}

bool IsCombiningMark(char16_t u)
{
    return (u >= 0x0300 && u <= 0x036F) || (u >= 0x1AB0 && u <= 0x1AFF) || (u >= 0x1DC0 && u <= 0x1DFF) ||
           (u >= 0x20D0 && u <= 0x20FF) || (u >= 0xFE00 && u <= 0xFE0F) || (u >= 0xFE20 && u <= 0xFE2F);
}

// Ranges of single units that count as emoji (inclusive).
const char16_t kEmojiUnits[][2] = {
    {0x00A9, 0x00A9}, {0x00AE, 0x00AE}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x2122, 0x2122}, {0x2139, 0x2139},
    {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3},
    {0x23F8, 0x23FA}, {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2604},
    {0x260E, 0x260E}, {0x2611, 0x2611}, {0x2614, 0x2615}, {0x2618, 0x2618}, {0x261D, 0x261D}, {0x2620, 0x2620},
    {0x2622, 0x2623}, {0x2626, 0x2626}, {0x262A, 0x262A}, {0x262E, 0x262F}, {0x2638, 0x263A}, {0x2648, 0x2653},
    {0x2660, 0x2660}, {0x2663, 0x2663}, {0x2665, 0x2666}, {0x2668, 0x2668}, {0x267B, 0x267B}, {0x267F, 0x267F},
    {0x2692, 0x2694}, {0x2696, 0x2697}, {0x2699, 0x2699}, {0x269B, 0x269C}, {0x26A0, 0x26A1}, {0x26AA, 0x26AB},
    {0x26B0, 0x26B1}, {0x26BD, 0x26BE}, {0x26C4, 0x26C5}, {0x26C8, 0x26C8}, {0x26CE, 0x26CF}, {0x26D1, 0x26D1},
    {0x26D3, 0x26D4}, {0x26E9, 0x26EA}, {0x26F0, 0x26F5}, {0x26F7, 0x26FA}, {0x26FD, 0x26FD}, {0x2702, 0x2702},
    {0x2705, 0x2705}, {0x2708, 0x270D}, {0x270F, 0x270F}, {0x2712, 0x2712}, {0x2714, 0x2714}, {0x2716, 0x2716},
    {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734}, {0x2744, 0x2744}, {0x2747, 0x2747},
    {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755}, {0x2757, 0x2757}, {0x2763, 0x2764}, {0x2795, 0x2797},
    {0x27A1, 0x27A1}, {0x27B0, 0x27B0}, {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C},
    {0x2B50, 0x2B50}, {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};

bool SequenceIsEmoji(const char16_t* s, size_t n)
{
    const char16_t a = s[0];
    if (a >= 0xD800 && a <= 0xDBFF)
    {
        if (n < 2 || s[1] < 0xDC00 || s[1] > 0xDFFF)
            return false;
        const uint32_t cp = 0x10000 + ((uint32_t(a) - 0xD800) << 10) + (uint32_t(s[1]) - 0xDC00);
        return cp >= 0x1D000 && cp <= 0x1F9FF;
    }
    if (n >= 2 && s[1] == 0x20E3)
        return true;
    for (const auto& r : kEmojiUnits)
        if (a >= r[0] && a <= r[1])
            return true;
    return false;
}
} // namespace

bool KeyboardTextContainsEmoji(const std::string& utf8)
{
    const std::u16string u = ToUtf16(utf8);
    for (size_t i = 0; i < u.size();)
    {
        size_t end = i + 1;
        if (u[i] >= 0xD800 && u[i] <= 0xDBFF && end < u.size() && u[end] >= 0xDC00 && u[end] <= 0xDFFF)
            ++end;
        while (end < u.size() && IsCombiningMark(u[end]))
            ++end;
        if (SequenceIsEmoji(u.data() + i, end - i))
            return true;
        i = end;
    }
    return false;
}

// ---------------------------------------------------------------- creation

namespace
{
// The instance lives until the process ends and is never destroyed then:
// its views and observers belong to platform state that is torn down first.
std::unique_ptr<KeyboardDelegate>& InstanceSlot()
{
    static auto* s_Instance = new std::unique_ptr<KeyboardDelegate>();
    return *s_Instance;
}
KeyboardDelegate* s_Constructing = nullptr;
KeyboardDelegate::ScreenDPIProvider s_DPIProvider = nullptr;

struct InputHiddenRequest
{
    bool hidden = false;
    bool pending = false;
};
InputHiddenRequest& HiddenRequest()
{
    static InputHiddenRequest s_Request;
    return s_Request;
}

float ScreenDPI()
{
    if (s_DPIProvider)
        return s_DPIProvider();
    auto screen = ui::Screen::Main();
    const double scale = screen ? screen->scale() : 1;
    const double perPoint = plat::HostConfig::Current().device.idiom == 1 ? 132 : 163;
    return float(perPoint * scale);
}

const char* const kTextFieldEnded = plat::ui::kTextFieldTextDidEndEditingNotification;
} // namespace

void KeyboardDelegate::Initialize()
{
    if (InstanceSlot())
        plat::AssertFail("[KeyboardDelegate Initialize] called after creating keyboard", __FILE__, __LINE__);
    InstanceSlot() = std::make_unique<KeyboardDelegate>();
}

KeyboardDelegate* KeyboardDelegate::Instance()
{
    if (!InstanceSlot())
        InstanceSlot() = std::make_unique<KeyboardDelegate>();
    return InstanceSlot().get();
}

KeyboardDelegate* KeyboardDelegate::InstanceIfCreated()
{
    return InstanceSlot().get();
}

void KeyboardDelegate::DestroyForTests()
{
    InstanceSlot().reset();
    HiddenRequest() = {};
}

void KeyboardDelegate::SetScreenDPIProvider(ScreenDPIProvider provider)
{
    s_DPIProvider = provider;
}

KeyboardDelegate::KeyboardDelegate()
{
    if (InstanceSlot() || s_Constructing)
        plat::AssertFail("You can have only one instance of KeyboardDelegate", __FILE__, __LINE__);
    s_Constructing = this;

    textView_ = std::make_shared<ui::TextView>(cg::MakeRect(0, 480, 480, 30));
    textView_->fontSize = 18;
    textView_->setHidden(true);
    textView_->shouldBeginEditing = [this]
    {
        textView_->inputAccessoryView = viewToolbar_;
        return true;
    };
    textView_->shouldChangeCharacters = [](size_t, size_t, const std::string& s)
    { return !KeyboardTextContainsEmoji(s); };

    textField_ = std::make_shared<ui::TextField>(cg::MakeRect(0, 0, 120, 30));
    textField_->borderStyle = ui::TextField::kBorderRoundedRect;
    textField_->fontSize = 20;
    textField_->clearButtonMode = ui::TextField::kViewModeWhileEditing;
    textField_->shouldReturn = [this]
    {
        textInputDone();
        return true;
    };
    textField_->shouldChangeCharacters = [](size_t, size_t, const std::string& s)
    { return !KeyboardTextContainsEmoji(s); };

    std::tie(viewToolbar_, viewToolbarItems_) = createToolbarWithView(nullptr);
    std::tie(fieldToolbar_, fieldToolbarItems_) = createToolbarWithView(textField_);

    auto& nc = plat::ns::NotificationCenter::Default();
    nc.addObserver(this, ui::kKeyboardDidShowNotification, nullptr,
                   [this](const plat::ns::Notification& n) { keyboardDidShow(n); });
    nc.addObserver(this, ui::kKeyboardWillHideNotification, nullptr,
                   [this](const plat::ns::Notification& n) { keyboardWillHide(n); });
    nc.addObserver(this, ui::kKeyboardDidChangeFrameNotification, nullptr,
                   [this](const plat::ns::Notification& n) { keyboardDidChangeFrame(n); });
    nc.addObserver(this, kTextFieldEnded, nullptr, [this](const plat::ns::Notification&) { textInputDone(); });
    s_Constructing = nullptr;
}

KeyboardDelegate::~KeyboardDelegate()
{
    plat::ns::NotificationCenter::Default().removeObserver(this);
    if (inputView_ && inputView_->isFirstResponder())
        inputView_->resignFirstResponder();
    if (editView_)
        editView_->removeFromSuperview();
}

std::pair<std::shared_ptr<ui::Toolbar>, std::vector<std::shared_ptr<ui::BarButtonItem>>>
KeyboardDelegate::createToolbarWithView(const std::shared_ptr<ui::View>& view)
{
    auto toolbar = std::make_shared<ui::Toolbar>(cg::MakeRect(0, 160, 320, 40));
    // The engine never sees touches on the bar.
    EngineSetViewTouchMode(toolbar.get(), 0);
    toolbar->setHidden(false);
    std::vector<std::shared_ptr<ui::BarButtonItem>> items;
    if (view)
        items.push_back(ui::BarButtonItem::WithCustomView(view));
    items.push_back(ui::BarButtonItem::WithSystemItem(ui::BarButtonItem::kSystemItemDone, [this] { textInputDone(); }));
    items.push_back(
        ui::BarButtonItem::WithSystemItem(ui::BarButtonItem::kSystemItemCancel, [this] { textInputCancel(); }));
    toolbar->setItems(items);
    return {toolbar, items};
}

// ---------------------------------------------------------------- requests

void KeyboardDelegate::setTextInputTraits(ui::TextInput& input, const KeyboardShowParam& param, int capitalization)
{
    input.keyboardType = int(param.keyboardType);
    input.autocorrectionType = int(param.autocorrectionType);
    input.secureTextEntry = param.secure;
    input.keyboardAppearance = int(param.keyboardAppearance);
    input.autocapitalizationType = capitalization;
}

void KeyboardDelegate::setKeyboardParams(const KeyboardShowParam& param)
{
    if (_active)
        hide();
    initialText_ = param.text ? param.text : "";
    _multiline = param.multiline;
    keyboardType_ = param.keyboardType;

    // URL, e-mail and web-search keyboards start lower case; the rest capitalise sentences.
    const bool noCaps = param.keyboardType == 3 || param.keyboardType == 7 || param.keyboardType == 10;
    const int capitalization = noCaps ? 0 : 2;
    ui::TextInput& input = _multiline ? static_cast<ui::TextInput&>(*textView_) : *textField_;
    input.setText(initialText_);
    setTextInputTraits(input, param, capitalization);
    if (!_multiline)
        textField_->placeholder = param.placeholder ? param.placeholder : "";
    // The caret at the end of the text.
    input.setSelectedRange({ui::Utf16Length(initialText_), 0});

    inputView_ = &input;
    editView_ = _multiline ? std::static_pointer_cast<ui::View>(textView_) : fieldToolbar_;
    shouldHideInput(HiddenRequest().hidden);
    _status = kEditing;
    _active = true;
}

// ---------------------------------------------------------------- showing and hiding

void KeyboardDelegate::show()
{
    showUI();
}

void KeyboardDelegate::hide()
{
    hideUI();
}

void KeyboardDelegate::showUI()
{
    if (!editView_ || !inputView_)
        return;
    editView_->setHidden(true);
    if (ui::View* main = ShellGetMainView())
        main->addSubview(editView_);
    inputView_->becomeFirstResponder();
}

void KeyboardDelegate::hideUI()
{
    if (!inputView_ || !editView_)
        return;
    // Held: resigning may run handlers that drop the last other reference.
    std::shared_ptr<ui::View> keep = editView_;
    inputView_->resignFirstResponder();
    keep->removeFromSuperview();
    keep->setHidden(true);
}

void KeyboardDelegate::textInputDone()
{
    if (_status == kEditing)
        _status = kDone;
    hide();
}

void KeyboardDelegate::textInputCancel()
{
    _status = kCanceled;
    hide();
}

void KeyboardDelegate::textInputLostFocus()
{
    if (_status == kEditing)
        _status = kLostFocus;
    hide();
}

bool KeyboardDelegate::editViewIsFirstResponder() const
{
    ui::TextInput* first = ui::TextInput::CurrentFirstResponder();
    return first && editView_ && static_cast<ui::View*>(first) == editView_.get();
}

void KeyboardDelegate::systemHideKeyboard()
{
    if (_rotating)
        return;
    _active = editViewIsFirstResponder();
    if (editView_)
        editView_->setHidden(true);
    _area = cg::Rect{};
}

// ---------------------------------------------------------------- system keyboard notifications

bool KeyboardDelegate::keyboardRectInMainView(const plat::ns::Notification& n, cg::Rect* out) const
{
    auto it = n.userInfo.find(ui::kKeyboardFrameEndUserInfoKey);
    if (it == n.userInfo.end())
        return false;
    const cg::Rect* frame = std::any_cast<cg::Rect>(&it->second);
    if (!frame)
        return false;
    cg::Rect r = *frame;
    // From window coordinates down the main view's chain of superviews.
    if (ui::View* main = ShellGetMainView())
    {
        std::vector<ui::View*> chain;
        for (ui::View* v = main; v && v->superview(); v = v->superview())
            chain.push_back(v);
        for (auto v = chain.rbegin(); v != chain.rend(); ++v)
        {
            const cg::Point p = (*v)->convertFromSuperview(r.origin);
            r.origin = p;
        }
    }
    *out = r;
    return true;
}

void KeyboardDelegate::keyboardDidShow(const plat::ns::Notification& n)
{
    cg::Rect r;
    if (!inputView_ || !keyboardRectInMainView(n, &r))
        return;
    positionInput(r, r.origin.x, r.origin.y);
    _active = true;
}

void KeyboardDelegate::keyboardDidChangeFrame(const plat::ns::Notification& n)
{
    _active = true;
    cg::Rect r;
    if (!keyboardRectInMainView(n, &r))
        return;
    ui::View* main = ShellGetMainView();
    const double mainHeight = main ? main->bounds().size.height : 0;
    if (r.origin.y >= mainHeight)
        systemHideKeyboard();
    else
        positionInput(r, r.origin.x, r.origin.y);
}

void KeyboardDelegate::keyboardWillHide(const plat::ns::Notification&)
{
    systemHideKeyboard();
}

// ---------------------------------------------------------------- placing

void KeyboardDelegate::positionInput(const cg::Rect& keyboardRect, double x, double y)
{
    const float fx = float(x), fy = float(y);
    const double kw = keyboardRect.size.width, kh = keyboardRect.size.height;
    if (editView_)
    {
        if (_multiline)
        {
            const double h = ScreenDPI() > 300 ? 75 : 100;
            editView_->setFrame(cg::MakeRect(0, fy - h, kw, h));
        }
        else
        {
            editView_->setFrame(cg::MakeRect(0, fy - 40, kw, 40));
            cg::Rect f = textField_->frame();
            f.size.width = kw - 54 - 100;
            textField_->setFrame(f);
        }
    }
    _area = cg::MakeRect(fx, fy, kw, kh);
    updateInputHidden();
}

void KeyboardDelegate::updateInputHidden()
{
    InputHiddenRequest& request = HiddenRequest();
    if (request.pending)
    {
        shouldHideInput(request.hidden);
        request.pending = false;
    }
    textField_->returnKeyType = _inputHidden ? 9 : 0;
    if (editView_)
        editView_->setHidden(_inputHidden);
    if (inputView_)
        inputView_->setHidden(_inputHidden);
}

void KeyboardDelegate::shouldHideInput(bool hide)
{
    if (!hide)
    {
        _inputHidden = false;
        return;
    }
    switch (keyboardType_)
    {
    case 0:
    case 1:
    case 2:
    case 3:
    case 7:
    case 9:
    case 10:
        _inputHidden = true;
        break;
    default:
        _inputHidden = false;
        break;
    }
}

// ---------------------------------------------------------------- queries

std::string KeyboardDelegate::getText() const
{
    if (_status == kCanceled)
        return initialText_;
    return inputView_ ? inputView_->text() : std::string();
}

void KeyboardDelegate::setText(const std::string& text)
{
    ui::TextInput& input = _multiline ? static_cast<ui::TextInput&>(*textView_) : *textField_;
    if (g_ShellFlags.ios70OrNewer && !g_ShellFlags.ios80OrNewer)
    {
        // Replacing the whole text through the editor keeps its undo and
        // caret state in step on those systems.
        input.setSelectedRange({0, ui::Utf16Length(input.text())});
        input.insertText(text);
    }
    input.setText(text);
}

std::pair<int32_t, int32_t> KeyboardDelegate::querySelection() const
{
    const ui::TextInput& input = _multiline ? static_cast<const ui::TextInput&>(*textView_) : *textField_;
    const ui::TextRange r = input.selectedRange();
    return {int32_t(r.location), int32_t(r.length)};
}

cg::Rect KeyboardDelegate::queryArea() const
{
    if (!editView_ || editView_->isHidden())
        return _area;
    const cg::Rect e = editView_->frame();
    const double x0 = std::min(_area.minX(), e.minX()), y0 = std::min(_area.minY(), e.minY());
    const double x1 = std::max(_area.maxX(), e.maxX()), y1 = std::max(_area.maxY(), e.maxY());
    return cg::MakeRect(x0, y0, x1 - x0, y1 - y0);
}

// ---------------------------------------------------------------- rotation

void KeyboardDelegate::StartReorientation()
{
    if (KeyboardDelegate* k = InstanceIfCreated(); k && k->_active)
        k->_rotating = true;
}

void KeyboardDelegate::FinishReorientation()
{
    if (KeyboardDelegate* k = InstanceIfCreated())
        k->_rotating = false;
}

// ---------------------------------------------------------------- C functions

extern "C"
{
    void ShellKeyboardSetParams(unsigned keyboardType, int autocorrection, int multiline, int secure, int alert,
                                const char* text, const char* placeholder)
    {
        KeyboardShowParam p{};
        p.text = text;
        p.placeholder = placeholder;
        p.keyboardType = keyboardType == 8 ? 0 : int64_t(keyboardType);
        p.autocorrectionType = autocorrection ? 0 : 1;
        p.keyboardAppearance = alert ? 1 : 0;
        p.multiline = multiline != 0;
        p.secure = secure != 0;
        KeyboardDelegate::Instance()->setKeyboardParams(p);
    }

    void ShellKeyboardShow(void)
    {
        if (KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated())
            k->show();
    }

    void ShellKeyboardHide(void)
    {
        if (KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated())
            k->textInputLostFocus();
    }

    void ShellKeyboardSetText(const char* text)
    {
        KeyboardDelegate::Instance()->setText(text ? text : "");
    }

    const char* ShellKeyboardGetText(void)
    {
        // Valid until the next call, like an autoreleased string.
        static std::string s_Text;
        s_Text = KeyboardDelegate::Instance()->getText();
        return s_Text.c_str();
    }

    bool ShellKeyboardIsActive(void)
    {
        KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
        return k && k->active();
    }

    bool ShellKeyboardIsDone(void)
    {
        KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
        return k && k->status() != KeyboardDelegate::kEditing;
    }

    bool ShellKeyboardWasCanceled(void)
    {
        KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
        return k && k->status() == KeyboardDelegate::kCanceled;
    }

    void ShellKeyboardSetInputHidden(int hidden)
    {
        HiddenRequest() = {hidden != 0, true};
        KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated();
        if (k && k->active())
            k->updateInputHidden();
    }

    bool ShellKeyboardIsCreated(void)
    {
        return KeyboardDelegate::InstanceIfCreated() != nullptr;
    }

    void ShellKeyboardGetSelection(int* location, int* length)
    {
        std::pair<int32_t, int32_t> s{0, 0};
        if (KeyboardDelegate* k = KeyboardDelegate::InstanceIfCreated())
            s = k->querySelection();
        if (location)
            *location = s.first;
        if (length)
            *length = s.second;
    }
}
