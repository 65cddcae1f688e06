// The messages that window_program answers (tests/window/ drives it).
#pragma once

#include "platform/window/messages.h"

namespace peer {

constexpr UINT kEcho = WM_APP + 1;  // sent: answers wParam * 2
constexpr UINT kSequence =
    WM_APP + 2;                      // posted: wParam stream (0/1), lParam 0, 1, 2, ... per stream
constexpr UINT kCount = WM_APP + 3;  // sent: how many kSequence arrived, -1 if one was out of order
constexpr UINT kSendBack = WM_APP + 4;  // posted: wParam a window; sends it kEcho(lParam), then
                                        // posts it kSentBack(the answer)
constexpr UINT kSentBack = WM_APP + 5;
constexpr UINT kForeground = WM_APP + 6;  // posted: the peer's window takes the foreground
constexpr UINT kCrash = WM_APP + 7;       // sent: the peer dies inside the handler
constexpr UINT kAsk = WM_APP + 8;         // posted: wParam a window; a MessageBox "Peer Question"
                                          // (MB_YESNO), then kAnswered(answer) posted to it
constexpr UINT kAnswered = WM_APP + 9;
constexpr UINT kStamp = WM_APP + 10;  // posted: wParam a window, lParam the sender's steady clock
                                      // (ns); kStamped(ns from posting to dispatch) posted to it
constexpr UINT kStamped = WM_APP + 11;
constexpr UINT kSlowEcho = WM_APP + 12;  // sent: answers wParam * 2 after lParam ms

}  // namespace peer
