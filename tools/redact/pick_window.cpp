#include "pick_window.h"

#include <SDL.h>

#include <cstdlib>
#include <memory>
#include <optional>

#include "pick_drawing.h"
#include "pick_view.h"

namespace qx_redact {
namespace {

constexpr PickColor kThisFrameBox{255, 220, 0};  // boxes anchored in the frame shown
constexpr PickColor kOtherFrameBox{150, 150, 150};
constexpr PickColor kDraggedBox{0, 230, 255};
constexpr int kLabelInset = 3;  // window pixels between a box's corner and its number

struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
};
template <class T>
using SdlPtr = std::unique_ptr<T, SdlDeleter>;

std::optional<PickKey> key_of(SDL_Keycode key) {
    switch (key) {
        case SDLK_RIGHT: return PickKey::next;
        case SDLK_LEFT: return PickKey::previous;
        case SDLK_PAGEDOWN: return PickKey::ten_on;
        case SDLK_PAGEUP: return PickKey::ten_back;
        case SDLK_HOME: return PickKey::first;
        case SDLK_END: return PickKey::last;
        case SDLK_BACKSPACE: return PickKey::remove_last;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return PickKey::accept;
        case SDLK_ESCAPE: return PickKey::cancel;
        default: return std::nullopt;
    }
}

// The open window, its renderer and the picture shown; used by the main thread only (no lock).
class PickWindow {
public:
    PickWindow(VideoReader& reader, const std::string& name, PickSession* session)
        : m_reader(reader), m_name(name), m_session(*session) {}

    PickWindowFailure open(std::string* error);
    PickWindowFailure run(std::string* error);

private:
    bool show_frame(std::string* error);
    void handle(const SDL_Event& event);
    void draw();
    std::string title() const;

    VideoReader& m_reader;
    const std::string& m_name;
    PickSession& m_session;
    PickView m_view;
    SdlPtr<SDL_Window> m_window;
    SdlPtr<SDL_Renderer> m_renderer;
    SdlPtr<SDL_Texture> m_picture;
    int m_shown = -1;  // the frame in m_picture
};

PickWindowFailure PickWindow::open(std::string* error) {
    SDL_Rect screen{};
    if (SDL_GetDisplayUsableBounds(0, &screen) != 0) {
        *error = std::string("cannot learn the screen's size: ") + SDL_GetError();
        return PickWindowFailure::no_display;
    }
    m_view = fit_view(m_reader.width(), m_reader.height(), screen.w, screen.h);
    // Hidden until the renderer is made: an OpenGL renderer may have SDL make the window anew.
    m_window.reset(SDL_CreateWindow(title().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    m_view.window_width, m_view.window_height, SDL_WINDOW_HIDDEN));
    if (m_window) m_renderer.reset(SDL_CreateRenderer(m_window.get(), -1, 0));
    if (m_window && !m_renderer) m_renderer.reset(SDL_CreateRenderer(m_window.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!m_renderer) {
        *error = std::string("cannot open a window: ") + SDL_GetError();
        return PickWindowFailure::no_display;
    }
    // Drawing in window coordinates also on a screen whose pixels are finer than the window's.
    SDL_RenderSetLogicalSize(m_renderer.get(), m_view.window_width, m_view.window_height);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");  // a shrunk picture stays readable
    m_picture.reset(SDL_CreateTexture(m_renderer.get(), SDL_PIXELFORMAT_BGR24, SDL_TEXTUREACCESS_STREAMING,
                                      m_reader.width(), m_reader.height()));
    if (!m_picture) {
        *error = "cannot show a " + std::to_string(m_reader.width()) + "x" + std::to_string(m_reader.height()) +
                 " picture: " + SDL_GetError();
        return PickWindowFailure::no_display;
    }
    SDL_ShowWindow(m_window.get());
    return PickWindowFailure::none;
}

bool PickWindow::show_frame(std::string* error) {
    const int frame = m_session.frame();
    if (frame != m_shown) {
        std::string why;
        const uint8_t* pixels = m_reader.read(frame, &why);
        if (!pixels) {
            *error = m_name + ": frame " + std::to_string(frame) + ": " + why;
            return false;
        }
        SDL_UpdateTexture(m_picture.get(), nullptr, pixels, static_cast<int>(m_reader.stride()));
        m_shown = frame;
    }
    SDL_SetWindowTitle(m_window.get(), title().c_str());
    draw();
    return true;
}

std::string PickWindow::title() const {
    const size_t n = m_session.boxes().size();
    std::string text = "qx-redact: " + m_name + " | frame " + std::to_string(m_session.frame()) + " of 0.." +
                       std::to_string(m_reader.frame_count() - 1) + " | " + std::to_string(n) +
                       (n == 1 ? " box" : " boxes");
    if (m_session.chosen_target()) text += " | next box: target " + std::to_string(m_session.chosen_target());
    return text;
}

void PickWindow::handle(const SDL_Event& event) {
    const auto at = [this](int x, int y) { return m_view.to_picture({x, y}); };
    switch (event.type) {
        case SDL_QUIT: m_session.on_key(PickKey::cancel); break;
        case SDL_KEYDOWN: {
            const SDL_Keycode key = event.key.keysym.sym;
            if (key >= SDLK_1 && key <= SDLK_9) m_session.anchor_again(static_cast<int>(key - SDLK_0));
            else if (const auto k = key_of(key)) m_session.on_key(*k);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button == SDL_BUTTON_LEFT) m_session.press(at(event.button.x, event.button.y));
            break;
        case SDL_MOUSEMOTION: m_session.move(at(event.motion.x, event.motion.y)); break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button == SDL_BUTTON_LEFT) m_session.release(at(event.button.x, event.button.y));
            break;
        default: break;
    }
}

void PickWindow::draw() {
    SDL_Renderer* r = m_renderer.get();
    SDL_SetRenderDrawColor(r, 0, 0, 0, SDL_ALPHA_OPAQUE);
    SDL_RenderClear(r);
    SDL_RenderCopy(r, m_picture.get(), nullptr, nullptr);
    // The other frames' boxes first, so that those of this frame stay on top.
    for (const bool this_frame : {false, true})
        for (const PickedBox& b : m_session.boxes()) {
            if ((b.frame == m_session.frame()) != this_frame) continue;
            const PickColor color = this_frame ? kThisFrameBox : kOtherFrameBox;
            const Rect w = m_view.to_window(b.rect);
            draw_outline(r, w, color);
            draw_number(r, b.id, w.x + kLabelInset, w.y + kLabelInset, color);
        }
    if (const auto d = m_session.dragging()) draw_outline(r, m_view.to_window(*d), kDraggedBox);
    SDL_RenderPresent(r);
}

PickWindowFailure PickWindow::run(std::string* error) {
    if (!show_frame(error)) return PickWindowFailure::unreadable_frame;
    while (m_session.state() == PickState::picking) {
        SDL_Event event;
        if (!SDL_WaitEvent(&event)) {
            *error = std::string("the window stopped answering: ") + SDL_GetError();
            return PickWindowFailure::no_display;
        }
        // Everything queued at once, then one picture: a held key or a fast drag stays smooth.
        do handle(event);
        while (m_session.state() == PickState::picking && SDL_PollEvent(&event));
        if (m_session.state() == PickState::picking && !show_frame(error)) return PickWindowFailure::unreadable_frame;
    }
    return PickWindowFailure::none;
}

}  // namespace

PickDisplay::PickDisplay() {
    // Ctrl-C should end the tool as everywhere else, not arrive as a quit event.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A drag that starts by bringing the window to the front is still a drag.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Only the desktop's display that is named: SDL would otherwise go on to drivers that open no
    // window the user sees (offscreen) when that display cannot be reached. SDL_VIDEODRIVER wins.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const bool has_x11 = x11 && *x11, has_wayland = wayland && *wayland;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, has_x11 && has_wayland ? "x11,wayland" : has_x11 ? "x11" : "wayland");
    m_ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!m_ok)
        m_error = std::string("cannot open a window on the display ") +
                  (has_x11       ? x11
                   : has_wayland ? wayland
                                 : "") +
                  " (" + SDL_GetError() + ")";
}

// The decoder's SDL_Quit, when it closes, may have stopped everything already; these then do nothing.
PickDisplay::~PickDisplay() {
    if (m_ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

PickWindowFailure pick_in_window(const PickDisplay& display, VideoReader& reader, const std::string& name,
                                 PickSession* session, std::string* error) {
    if (!display.ok()) {
        *error = display.error();
        return PickWindowFailure::no_display;
    }
    PickWindow window(reader, name, session);
    if (const PickWindowFailure f = window.open(error); f != PickWindowFailure::none) return f;
    return window.run(error);
}

}  // namespace qx_redact
