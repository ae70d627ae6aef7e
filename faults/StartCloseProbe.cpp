// START on a serial server that never answers the connect (COM1 names it), and the window
// manager asking the window to close while START waits: prints "starting" as START is pressed
// and runs until the window has closed. Needs an X display (QT_QPA_PLATFORM=xcb).
#include "apps/ratetable/Unit1.h"
#include "platform/ui/Application.h"

#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>
#include <xcb/xcb.h>

namespace {

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::strlen(name), name), nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

// What a window manager sends when the user clicks the window's close button. The round trip
// before disconnecting (what XSync does) makes sure the server has taken the request: one still
// in the connection's buffer when it closes may be dropped.
void AskToClose(xcb_window_t window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = Atom(c, "WM_PROTOCOLS");
    event.data.data32[0] = Atom(c, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
}

} // namespace

int main(int argc, char** argv) {
    TApplication application(argc, argv);
    TForm1 form;
    form.show();
    QTimer::singleShot(0, &form, [&form] {
        [[maybe_unused]] const bool shown = QTest::qWaitForWindowExposed(&form);
        const auto window = static_cast<xcb_window_t>(form.winId());
        std::thread([window] {
            // Well within START's 3 s wait, which has begun by then.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            AskToClose(window);
        }).detach();
        std::puts("starting");
        std::fflush(stdout);
        QTest::mouseClick(form.Button1, Qt::LeftButton);
    });
    return application.Run();
}
