// Host message boxes through the system's own message box, without an owner window.
#include <windows.h>

#include <cstdio>

#include "runtime/platform/private/message_box_backend.h"

MessageBoxAnswer host_message_box(const std::string& caption, const std::string& text,
                                  MessageBoxButtons buttons, MessageBoxModality modality) {
    UINT style = buttons == MessageBoxButtons::OK ? MB_OK : MB_YESNO;
    style |= modality == MessageBoxModality::SYSTEM ? MB_SYSTEMMODAL : MB_APPLMODAL;
    // Without an owner the box would open behind the game's window, which has the focus.
    style |= MB_SETFOREGROUND;
    const int answer = MessageBoxA(nullptr, text.c_str(), caption.c_str(), style);
    switch (answer) {
        case IDOK:
            return MessageBoxAnswer::OK;
        case IDYES:
            return MessageBoxAnswer::YES;
        case IDNO:
            return MessageBoxAnswer::NO;
        case IDCANCEL:
            // A Yes/No box has no Cancel and the system never answers it so, but some
            // hosts answer Escape with it: Escape means No, as on the other backends.
            return buttons == MessageBoxButtons::OK ? MessageBoxAnswer::OK : MessageBoxAnswer::NO;
        default:
            break;
    }
    std::fprintf(stderr, "%s\n%s\n", caption.c_str(), text.c_str());
    return MessageBoxAnswer::FAILED;
}
