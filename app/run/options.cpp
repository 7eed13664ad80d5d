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

// A switch without a value; false when `a` is none.
bool read_switch(const std::string& a, Options& o) {
    if (a == "--headless") {
        o.headless = true;
    } else if (a == "--window") {
        o.window = true;
    } else if (a == "--hash") {
        o.hash = true;
    } else if (a == "--verbose") {
        o.verbose = true;
    } else if (a == "--help" || a == "-h") {
        o.help = true;
    } else {
        return false;
    }
    return true;
}

// An option with a value, `v`. "" when taken, else why not.
std::string read_value(const std::string& a, const std::string& v, Options& o) {
    if (a == "--frames") {
        long n = 0;
        if (!parse_number(v, n) || n < 0 || n > max_frames) {
            return "--frames needs a whole number of frames, 0 to a week's worth";
        }
        o.frames = n;
    } else if (a == "--seconds") {
        double s = 0;
        if (!parse_number(v, s) || !std::isfinite(s) || s < 0 || s * 60 > max_frames) {
            return "--seconds needs a number of seconds, 0 to a week";
        }
        o.seconds = s;
    } else if (a == "--seed") {
        if (!parse_number(v, o.seed)) {
            return "--seed needs a whole number, 0 or more";
        }
    } else if (a == "--ad-answer") {
        if (!parse_ad_answer(v)) {
            return "--ad-answer takes reward, fail or none";
        }
        o.ad_answer = v;
    } else if (a == "--vendor") {
        if (!is_vendor_name(v)) {
            return "--vendor takes MI, VIVO or OPPO";
        }
        o.vendor = v;
    } else if (v.empty()) {
        // An empty name would quietly mean the default (or the current folder): say so instead.
        return a + " needs a name, not an empty one";
    } else if (a == "--scene") {
        o.scene = v;
    } else if (a == "--profile") {
        o.profile = v;
    } else if (a == "--assets") {
        o.assets = v;
    } else if (a == "--record") {
        o.record = v;
    } else if (a == "--replay") {
        o.replay = v;
        o.headless = true;
    } else if (a == "--screenshot") {
        o.screenshot = v;
        o.window = true;
    } else {
        o.scenario = v;
        o.headless = true;
    }
    return "";
}

bool takes_value(const std::string& a) {
    for (const char* name :
         {"--frames", "--seconds", "--seed", "--ad-answer", "--vendor", "--scene", "--profile",
          "--assets", "--scenario", "--record", "--replay", "--screenshot"}) {
        if (a == name) {
            return true;
        }
    }
    return false;
}

// Options that cannot go together. "" when they can.
std::string check_combination(const Options& o) {
    if (!o.replay.empty() && (o.autoplay || !o.scenario.empty())) {
        return "--replay plays a recording by itself: not with --autoplay or --scenario";
    }
    if (!o.record.empty() && !o.scenario.empty()) {
        return "--record records a played run: not a scenario";
    }
    if (o.window && (o.headless || o.autoplay || o.hash || !o.record.empty())) {
        return "--window and --screenshot play in a window; --headless, --autoplay, --scenario, "
               "--replay, --hash and --record do not";
    }
    return "";
}

}  // namespace

std::optional<Options> parse_options(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (read_switch(a, o)) {
            continue;
        }
        if (a == "--autoplay") {
            o.autoplay = true;
            if (i + 1 < args.size() && args[i + 1] == "caught") {
                o.autoplay_mode = args[++i];
            }
            continue;
        }
        if (!takes_value(a)) {
            error = "unknown option \"" + a + "\" (see --help)";
            return std::nullopt;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        if (error = read_value(a, args[++i], o); !error.empty()) {
            return std::nullopt;
        }
    }
    if (error = check_combination(o); !error.empty()) {
        return std::nullopt;
    }
    return o;
}

}  // namespace viza
