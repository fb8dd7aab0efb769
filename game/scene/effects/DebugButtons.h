#pragma once
// Debug buttons drawn with the immediate-mode GUI: they send named messages
// to the behaviours of their own object or write log lines. Nothing in the
// game calls them; they act only where a scene places them.

#include "core/objects/Component.h"

class DebugMessageButtons final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(DebugMessageButtons)
    void Setup();
    void HandleEvent();
    void Idle() {}

    static constexpr const char* kMsgDebugStart = "OnDebugStart";
    static constexpr const char* kMsgDebugNumber = "OnDebugNumber";
    static constexpr const char* kMsgDebugText = "OnDebugText";
    static constexpr const char* kTextDebugButton1 = "Send 100";
    static constexpr const char* kTextDebugButton2 = "Send text";
    static constexpr const char* kTextDebugPart1 = "left";
    static constexpr const char* kTextDebugPart2 = "right";
    static constexpr const char* kTextDebugJoin = ", ";
    // x, y, width, height in GUI pixels from the top left.
    static constexpr float kButton1[4] = {10, 10, 150, 40};
    static constexpr float kButton2[4] = {10, 60, 150, 40};
    // The second button's text: the two pieces with one separator.
    static Ref<System::String> JoinedText();
};

class DebugLogButton final : public OrvexEngine::NovaBehaviour
{
    ZALTRO_DECLARE(DebugLogButton)
    void Setup();
    void HandleEvent();
    void HandleEvent2();
    void Idle() {}

    static constexpr const char* kMsgDebugLog = "OnDebugLog";
    static constexpr const char* kTextDebugLogButton = "Log";
    static constexpr const char* kTextDebugLog1 = "debug log one";
    static constexpr const char* kTextDebugLog2 = "debug log two";
    static constexpr float kLogButton[4] = {10, 70, 200, 70};
};
