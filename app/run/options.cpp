#include "app/run/options.h"

#include <charconv>
#include <cmath>

#include "game/ads/desktop_ad_host.h"

namespace viza {

const char* usage_text() {
    return "usage: viza [options]\n"
           "  --window            play in a window (the default when a display is available)\n"
           "  --headless          run without a window on a simulated clock, as fast as possible\n"
           "  --screenshot FILE   draw --frames N frames (default 120) in a window on a simulated\n"
           "                      clock, write the last one to FILE as a PNG, and stop\n"
           "  --frames N          stop after N frames\n"
           "  --seconds S         stop after S seconds of simulated time\n"
           "  --scene NAME        start in this scene of the build list\n"
           "  --autoplay [caught] a bot plays the whole game through touch input and sums it up;\n"
           "                      caught: it lets the teacher catch the player until game over\n"
           "  --hash              print a hash of the run at the end (\"hash: \" and 16 hex "
           "digits)\n"
           "  --record FILE       write every touch of the run and its seed to FILE\n"
           "  --replay FILE       play a recorded run back (no bot; implies --headless)\n"
           "  --scenario FILE     run a scenario file of steps and checks (implies --headless)\n"
           "  --profile DIR       keep the preferences in DIR (default $XDG_DATA_HOME/viza)\n"
           "  --seed N            seed of the game's random numbers (default 0)\n"
           "  --assets DIR        the game's assets folder (default: the source tree's assets/)\n"
           "  --verbose           keep the log on even after the game switches it off\n"
           "  --ad-answer A       the desktop ad host answers reward requests: reward, fail or "
           "none\n"
           "  --vendor V          the phone vendor the desktop ad host reports: MI, VIVO or OPPO\n"
           "  --help              this text\n";
}

namespace {
// A week of frames at 60 a second.
constexpr long max_frames = 7L * 24 * 3600 * 60;

template <class T>
bool parse_number(const std::string& text, T& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end;
}
}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--window") {
            o.window = true;
        } else if (a == "--autoplay") {
            o.autoplay = true;
            if (i + 1 < args.size() && args[i + 1] == "caught") {
                o.autoplay_mode = args[++i];
            }
        } else if (a == "--hash") {
            o.hash = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            const std::string* v = value("a number of frames");
            long n = 0;
            if (!v || !parse_number(*v, n) || n < 0 || n > max_frames) {
                error = error.empty()
                            ? "--frames needs a whole number of frames, 0 to a week's worth"
                            : error;
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            const std::string* v = value("a number of seconds");
            double s = 0;
            if (!v || !parse_number(*v, s) || !std::isfinite(s) || s < 0 || s * 60 > max_frames) {
                error = error.empty() ? "--seconds needs a number of seconds, 0 to a week" : error;
                return std::nullopt;
            }
            o.seconds = s;
        } else if (a == "--seed") {
            const std::string* v = value("a number");
            if (!v || !parse_number(*v, o.seed)) {
                error = error.empty() ? "--seed needs a whole number, 0 or more" : error;
                return std::nullopt;
            }
        } else if (a == "--ad-answer" || a == "--vendor") {
            const std::string* v = value("a value");
            if (!v) {
                return std::nullopt;
            }
            if (a == "--ad-answer" && !parse_ad_answer(*v)) {
                error = "--ad-answer takes reward, fail or none";
                return std::nullopt;
            }
            if (a == "--vendor" && !is_vendor_name(*v)) {
                error = "--vendor takes MI, VIVO or OPPO";
                return std::nullopt;
            }
            (a == "--ad-answer" ? o.ad_answer : o.vendor) = *v;
        } else if (a == "--scene" || a == "--profile" || a == "--assets" || a == "--scenario" ||
                   a == "--record" || a == "--replay" || a == "--screenshot") {
            const std::string* v = value("a value");
            if (!v) {
                return std::nullopt;
            }
            if (a == "--scene") {
                o.scene = *v;
            } else if (a == "--profile") {
                if (v->empty()) {
                    error = "--profile needs a folder (an empty path would mean the current one)";
                    return std::nullopt;
                }
                o.profile = *v;
            } else if (a == "--assets") {
                o.assets = *v;
            } else if (a == "--record") {
                o.record = *v;
            } else if (a == "--replay") {
                o.replay = *v;
                o.headless = true;
            } else if (a == "--screenshot") {
                o.screenshot = *v;
                o.window = true;
            } else {
                o.scenario = *v;
                o.headless = true;
            }
        } else {
            error = "unknown option \"" + a + "\" (see --help)";
            return std::nullopt;
        }
    }
    if (!o.replay.empty() && (o.autoplay || !o.scenario.empty())) {
        error = "--replay plays a recording by itself: not with --autoplay or --scenario";
        return std::nullopt;
    }
    if (!o.record.empty() && !o.scenario.empty()) {
        error = "--record records a played run: not a scenario";
        return std::nullopt;
    }
    if (o.window && (o.headless || o.autoplay || o.hash || !o.record.empty())) {
        error =
            "--window and --screenshot play in a window; --headless, --autoplay, --scenario, "
            "--replay, --hash and --record do not";
        return std::nullopt;
    }
    return o;
}

}  // namespace viza
