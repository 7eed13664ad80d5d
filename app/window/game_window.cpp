#include "app/window/game_window.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/model/gltf_loader.h"
#include "engine/model/model.h"
#include "engine/platform/application.h"
#include "engine/render/frame_builder.h"
#include "engine/render/gles/textures.h"
#include "engine/render/render_system.h"
#include "engine/resources/asset_reader.h"

namespace viza {

namespace {

// The same mask is passed to init and quit, because SDL counts the uses of each subsystem.
constexpr Uint32 subsystems = SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS;

// SDL reads these attributes when it creates the window and the context, so this must run before
// both. The reset drops what an earlier try asked for.
void ask_context(WindowSettings::Profile profile) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    if (profile == WindowSettings::Profile::gles) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    } else {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    }
}

// Surface textures come from the assets folder the first time a frame shows them; headless runs
// never get here, so they load none.
gles::GlesRenderer::TextureLoader texture_loader(Engine& engine, gles::GlApi& gl_api) {
    return [&engine, gl = &gl_api](std::string_view name) -> GLuint {
        std::string error;
        const AssetReader reader(engine.config().assets_dir);
        const auto bytes = reader.read(name, AssetKind::model, error);
        ModelImage image;
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        if (bytes) {
            image.mime_type = "image/png";
            image.encoded.assign(bytes->begin(), bytes->end());
            if (!decode_model_image(image, width, height, rgba, error)) {
                error = std::string(name) + ": " + error;
            }
        }
        const GLuint texture =
            rgba.empty() ? 0 : gles::upload_rgba8_texture(*gl, width, height, rgba);
        if (!texture) {
            engine.log().error("window: texture " +
                               (error.empty() ? std::string(name) + " is not usable" : error) +
                               "; drawn in its plain colour");
        }
        return texture;
    };
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::open(Engine& engine, const WindowSettings& settings,
                                             std::string& error) {
    if (SDL_InitSubSystem(subsystems) != 0) {
        error = std::string("no display: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<GameWindow> w(new GameWindow(engine));
    if (!w->create_context(settings, error)) {
        return nullptr;
    }
    SDL_GL_SetSwapInterval(settings.vsync ? 1 : 0);
    if (!w->gl_.load(SDL_GL_GetProcAddress, error)) {
        return nullptr;
    }
    w->renderer_ = std::make_unique<gles::GlesRenderer>(w->gl_, w->dialect_);
    if (!w->renderer_->init(error)) {
        return nullptr;
    }
    w->renderer_->set_texture_loader(texture_loader(engine, w->gl_));
    std::string font_error;
    if (!w->renderer_->load_font(settings.font, font_error)) {
        engine.log().error("window: " + font_error + "; text is drawn as boxes");
    }
    w->input_ = std::make_unique<InputMapper>(engine);
    w->refresh_size();
    w->last_ticks_ = SDL_GetTicks64();
    GameWindow* self = w.get();
    RenderSystem::of(engine).set_presenter([self](const Frame& frame) {
        if (self->minimised_) {
            return;
        }
        self->renderer_->draw(frame);
        // Only the renderer knows the font: scrolled texts learn how tall they are from it.
        report_text_heights(frame, self->renderer_->text_heights());
        ++self->frames_drawn_;
        if (self->capture_) {
            self->pixels_ = self->renderer_->read_pixels(frame.width, frame.height);
        }
    });
    return w;
}

// A window with a GL context: OpenGL ES 3.0 first unless the settings ask for the desktop core
// profile, then the other one when the settings leave the choice open.
bool GameWindow::create_context(const WindowSettings& settings, std::string& error) {
    using Profile = WindowSettings::Profile;
    const Profile tries[2] = {
        settings.profile == Profile::core ? Profile::core : Profile::gles,
        settings.profile == Profile::automatic ? Profile::core : settings.profile};
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                   (settings.visible ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN);
    for (int i = 0; i < 2 && !context_; ++i) {
        if (i == 1 && tries[1] == tries[0]) {
            break;
        }
        ask_context(tries[i]);
        if (window_) {
            SDL_DestroyWindow(window_);
        }
        window_ =
            SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             std::max(settings.width, 1), std::max(settings.height, 1), flags);
        if (!window_) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            continue;
        }
        context_ = SDL_GL_CreateContext(window_);
        if (!context_) {
            error = std::string("no OpenGL ES 3.0 or GL 3.3 context: ") + SDL_GetError();
        } else {
            dialect_ = tries[i] == Profile::gles ? gles::Dialect::gles300 : gles::Dialect::gl330;
        }
    }
    return context_ != nullptr;
}

GameWindow::~GameWindow() {
    // The presenter goes first so that the engine can't draw into a dying window. The mapper
    // closes its controllers while SDL still runs, and the renderer releases its GL objects while
    // the context exists. Members may still be null after a failed open.
    RenderSystem::of(engine_).set_presenter(nullptr);
    input_.reset();
    if (renderer_) {
        renderer_->release();
        renderer_.reset();
    }
    if (context_) {
        SDL_GL_DeleteContext(context_);
    }
    if (window_) {
        SDL_DestroyWindow(window_);
    }
    SDL_QuitSubSystem(subsystems);
}

std::string GameWindow::gl_version() const {
    const auto* v = reinterpret_cast<const char*>(gl_.GetString(GL_VERSION));
    const auto* r = reinterpret_cast<const char*>(gl_.GetString(GL_RENDERER));
    return std::string(v ? v : "?") + " (" + (r ? r : "?") + ")";
}

// Window units and drawable pixels can differ: a 1280x720 window on a 2x screen has 2560x1440
// pixels. The engine gets the pixels, the mapper gets both so that it can convert.
void GameWindow::refresh_size() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GL_GetDrawableSize(window_, &pixel_w_, &pixel_h_);
    Application::of(engine_).set_screen_size(pixel_w_, pixel_h_);
    input_->set_sizes(ww, wh, pixel_w_, pixel_h_);
}

void GameWindow::handle(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            closed_ = true;
            return;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    closed_ = true;
                    break;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    refresh_size();
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                case SDL_WINDOWEVENT_HIDDEN:
                    minimised_ = true;
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    // The size is read again as well, since it may have changed while nothing was
                    // drawn.
                    minimised_ = false;
                    refresh_size();
                    break;
                default:
                    break;
            }
            return;
        case SDL_KEYDOWN:
            // The first F11 press is used up here; other keys go on to the mapper.
            if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                fullscreen_ = !fullscreen_;
                SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
                refresh_size();
                return;
            }
            break;
        default:
            break;
    }
    input_->handle(e);
}

bool GameWindow::step(bool capture) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handle(e);
    }
    if (closed_) {
        return false;
    }
    // Milliseconds since the last step become seconds, so 16 ms gives 0.016. This runs after the
    // events, so the fingers follow the newest key and stick state.
    const std::uint64_t now = SDL_GetTicks64();
    input_->update(static_cast<double>(now - last_ticks_) / 1000.0);
    last_ticks_ = now;
    capture_ = capture;
    if (capture) {
        // Cleared first, so a capture while minimised leaves no pixels rather than an older
        // picture.
        pixels_.clear();
    }
    engine_.frame();
    capture_ = false;
    if (minimised_) {
        SDL_Delay(15);  // nothing to show: no reason to spin
    } else {
        SDL_GL_SwapWindow(window_);
    }
    // Asked again because the game may request to quit during the frame.
    return !closed_ && !engine_.quit_requested();
}

}  // namespace viza
