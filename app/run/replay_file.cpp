#include "app/run/replay_file.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace viza {

namespace {

const char* phase_word(TouchPhase p) {
    switch (p) {
        case TouchPhase::down:
            return "down";
        case TouchPhase::move:
            return "move";
        case TouchPhase::up:
            return "up";
    }
    return "?";
}

// The shortest decimal text that reads back as the same float.
std::string float_text(float v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : std::string("nan");
}

std::vector<std::string_view> words_of(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        std::size_t j = i;
        while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
            ++j;
        }
        if (j > i) {
            out.push_back(line.substr(i, j - i));
        }
        i = j;
    }
    return out;
}

template <class T>
bool whole(std::string_view text, T& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool finite_float(std::string_view text, float& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

// strtod reads the hexadecimal form exactly (from_chars for doubles wants a format flag for it).
bool seconds_value(std::string_view text, double& out) {
    const std::string s(text);
    char* end = nullptr;
    out = std::strtod(s.c_str(), &end);
    return !s.empty() && end == s.c_str() + s.size() && std::isfinite(out) && out >= 0 &&
           out <= 3600;
}

}  // namespace

std::string replay_header_line(std::uint64_t seed, const std::string& scene) {
    std::string s = "viza-replay " + std::to_string(ReplayFile::version) + "\nseed " +
                    std::to_string(seed) + "\n";
    if (!scene.empty()) {
        s += "scene " + scene + "\n";
    }
    return s;
}

std::string replay_touch_line(std::int64_t frame, const TouchEvent& e) {
    return "touch " + std::to_string(frame) + " " + std::to_string(e.id) + " " +
           phase_word(e.phase) + " " + float_text(e.position.x) + " " + float_text(e.position.y) +
           "\n";
}

std::string replay_frame_time_line(std::int64_t frame, double seconds) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "frame_time %" PRId64 " %a\n", frame, seconds);
    return buf;
}

std::string replay_end_line(std::int64_t frames) {
    return "end " + std::to_string(frames) + "\n";
}

std::string ReplayFile::text() const {
    std::string out = replay_header_line(seed, scene);
    std::size_t t = 0;
    for (const FrameTime& ft : frame_times) {
        for (; t < touches.size() && touches[t].frame < ft.frame; ++t) {
            out += replay_touch_line(touches[t].frame, touches[t].event);
        }
        out += replay_frame_time_line(ft.frame, ft.seconds);
    }
    for (; t < touches.size(); ++t) {
        out += replay_touch_line(touches[t].frame, touches[t].event);
    }
    return out + replay_end_line(frames);
}

namespace {

// Reads a replay's text line by line into a ReplayFile; each entry kind has its own reader, and
// every refusal is "line N: what is wrong".
class ReplayParser {
public:
    explicit ReplayParser(std::string_view text) : text_(text) {}

    std::optional<ReplayFile> parse(std::string& error) {
        std::string_view line;
        while (next_line(line, error)) {
            const std::string problem = line_no_ == 1 ? header(line) : entry(words_of(line));
            if (!problem.empty()) {
                return fail(problem, error);
            }
        }
        if (!error.empty()) {
            return std::nullopt;
        }
        if (line_no_ == 0) {
            ++line_no_;
            return fail("the file is empty", error);
        }
        if (!seeded_) {
            return fail("the file has no seed line", error);
        }
        if (!ended_) {
            return fail("the file ends without its \"end\" line (the file is truncated)", error);
        }
        return std::move(file_);
    }

private:
    std::optional<ReplayFile> fail(const std::string& what, std::string& error) const {
        error = "line " + std::to_string(line_no_) + ": " + what;
        return std::nullopt;
    }

    bool next_line(std::string_view& line, std::string& error) {
        if (at_ >= text_.size()) {
            return false;
        }
        const std::size_t nl = text_.find('\n', at_);
        ++line_no_;
        if (nl == std::string_view::npos) {
            // A writer always ends its lines; a last line without one was cut off.
            fail("the line is cut off (the file is truncated)", error);
            return false;
        }
        line = text_.substr(at_, nl - at_);
        at_ = nl + 1;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        return true;
    }

    static std::string header(std::string_view line) {
        const auto w = words_of(line);
        int v = 0;
        if (w.size() != 2 || w[0] != "viza-replay" || !whole(w[1], v)) {
            return "not a replay file (the first line must be \"viza-replay " +
                   std::to_string(ReplayFile::version) + "\")";
        }
        if (v != ReplayFile::version) {
            return "replay version " + std::string(w[1]) +
                   " is not one this build reads (it reads version " +
                   std::to_string(ReplayFile::version) + ")";
        }
        return "";
    }

    std::string entry(const std::vector<std::string_view>& w) {
        if (w.empty() || w[0].front() == '#') {
            return "";
        }
        if (ended_) {
            return "\"" + std::string(w[0]) + "\" after the end line";
        }
        if (w[0] == "seed") {
            if (w.size() != 2 || !whole(w[1], file_.seed)) {
                return "seed needs a whole number, 0 or more";
            }
            seeded_ = true;
            return "";
        }
        if (w[0] == "scene") {
            if (w.size() != 2) {
                return "scene needs one scene name";
            }
            file_.scene = std::string(w[1]);
            return "";
        }
        if (w[0] == "frame_time") {
            return frame_time(w);
        }
        if (w[0] == "touch") {
            return touch(w);
        }
        if (w[0] == "end") {
            return end(w);
        }
        return "unknown entry \"" + std::string(w[0]) + "\"";
    }

    std::string frame_in_order(std::string_view word, std::int64_t& frame) {
        if (!whole(word, frame) || frame < 1 || frame > ReplayFile::max_frames) {
            return "the frame must be a whole number from 1 to " +
                   std::to_string(ReplayFile::max_frames) + ", got \"" + std::string(word) + "\"";
        }
        if (frame < last_frame_) {
            return "frame " + std::to_string(frame) + " comes after frame " +
                   std::to_string(last_frame_) + " (entries out of order)";
        }
        last_frame_ = frame;
        return "";
    }

    std::string frame_time(const std::vector<std::string_view>& w) {
        ReplayFile::FrameTime ft;
        if (w.size() != 3) {
            return "usage: frame_time FRAME SECONDS";
        }
        if (std::string e = frame_in_order(w[1], ft.frame); !e.empty()) {
            return e;
        }
        if (!seconds_value(w[2], ft.seconds)) {
            return "the frame time must be 0 to 3600 seconds, got \"" + std::string(w[2]) + "\"";
        }
        file_.frame_times.push_back(ft);
        return "";
    }

    std::string touch(const std::vector<std::string_view>& w) {
        ReplayFile::Touch t;
        if (w.size() != 6) {
            return "usage: touch FRAME FINGER down|move|up X Y";
        }
        if (std::string e = frame_in_order(w[1], t.frame); !e.empty()) {
            return e;
        }
        if (!whole(w[2], t.event.id) || t.event.id < 0) {
            return "the finger must be a whole number, 0 or more, got \"" + std::string(w[2]) +
                   "\"";
        }
        if (w[3] == "down") {
            t.event.phase = TouchPhase::down;
        } else if (w[3] == "move") {
            t.event.phase = TouchPhase::move;
        } else if (w[3] == "up") {
            t.event.phase = TouchPhase::up;
        } else {
            return "unknown touch phase \"" + std::string(w[3]) + "\" (down, move or up)";
        }
        if (!finite_float(w[4], t.event.position.x) || !finite_float(w[5], t.event.position.y)) {
            return "the position must be two finite numbers of pixels";
        }
        file_.touches.push_back(t);
        return "";
    }

    std::string end(const std::vector<std::string_view>& w) {
        if (w.size() != 2 || !whole(w[1], file_.frames) || file_.frames < 0 ||
            file_.frames > ReplayFile::max_frames) {
            return "end needs the run's frame count, 0 to " +
                   std::to_string(ReplayFile::max_frames);
        }
        if (file_.frames < last_frame_) {
            return "the run ends at frame " + std::to_string(file_.frames) +
                   " before its entries of frame " + std::to_string(last_frame_);
        }
        ended_ = true;
        return "";
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_no_ = 0;
    ReplayFile file_;
    std::int64_t last_frame_ = 0;  // of the latest touch or frame time
    bool ended_ = false, seeded_ = false;
};

}  // namespace

std::optional<ReplayFile> ReplayFile::parse(std::string_view text, std::string& error) {
    error.clear();
    return ReplayParser(text).parse(error);
}

}  // namespace viza
