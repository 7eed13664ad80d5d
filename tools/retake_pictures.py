#!/usr/bin/env python3
"""Retakes the README's pictures (docs/*.png) with the game itself, at 1280x720.

    tools/retake_pictures.py                    # every picture into docs/
    tools/retake_pictures.py fight catch        # some of them
    tools/retake_pictures.py --out /tmp/p fight # elsewhere

Every picture is the last frame of `viza --screenshot FILE --frames N` (a simulated clock of 1/60 s
a frame) in a private Xvfb. The still ones need nothing else. The ones that play press keys and
click the HUD with xdotool, as a player would; the teacher's ones also look at the screen
(ImageMagick's `import`), as a player would, to see the red floor of the hall and the message
that follows a catch. The game's clock runs on frames and xdotool's on seconds: the script first
times how many frames a second the machine draws and turns game seconds into waits from that, so
a busy machine draws the same scene, only slower. A key still lands a frame or two early or late,
so a fight can come out a swing early or late: look at the picture, and run it again if the
blow missed.

Needs the release build (build/release/app/viza), Xvfb, xdotool and ImageMagick (apt-get install
xvfb xdotool imagemagick); none of them is needed by the build or the tests. At about 20 frames a
second: a minute or two each for the fight and the catch, six to eight minutes for the game over
(100 s of game time), a few seconds for each of the others.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
VIZA = os.path.join(ROOT, "build", "release", "app", "viza")
WIDTH, HEIGHT = 1280, 720

# Where things are drawn in the 1280x720 window (screen pixels, origin top left).
DRAW_BUTTON = (1053, 638)  # "拔刀" / "收刀", the same place
WINDOW_CLOSE = (640, 451)  # the message window's "确定"
FEET = (560, 500, 160, 24)  # x, y, w, h: the floor around her feet, the camera following her
MESSAGE = (415, 235, 30, 30)  # inside the message window's (and the game-over panel's) corner


class Display:
    """A private Xvfb at 1280x720; xdotool and import talk to it through DISPLAY."""

    def __enter__(self):
        read, write = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
             "-nolisten", "tcp"], pass_fds=(write,), stderr=subprocess.DEVNULL)
        os.close(write)
        with os.fdopen(read) as f:
            self.env = dict(os.environ, DISPLAY=":" + f.readline().strip())
        return self

    def __exit__(self, *exc):
        self.server.terminate()
        self.server.wait()

    def run(self, *args):
        subprocess.run(args, env=self.env, check=True, stdout=subprocess.DEVNULL)

    def click(self, at):
        self.run("xdotool", "mousemove", str(at[0]), str(at[1]), "click", "1")

    def key(self, name):
        self.run("xdotool", "key", name)

    def down(self, name):
        self.run("xdotool", "keydown", name)

    def up(self, name):
        self.run("xdotool", "keyup", name)

    def share(self, rect, test):
        """The share of the pixels of rect (x, y, w, h) on the screen now that pass test(r, g, b)."""
        x, y, w, h = rect
        rgb = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y),
                              "-depth", "8", "rgb:-"], env=self.env, check=True,
                             capture_output=True).stdout
        n = len(rgb) // 3
        return sum(1 for i in range(n) if test(*rgb[3 * i:3 * i + 3])) / max(n, 1)


def red(r, g, b):
    return r > 150 and g < 110 and b < 110


def dark(r, g, b):
    return r < 60 and g < 60 and b < 70


class Game:
    """One run of the game that draws a picture. With a clock (Clock.speed game seconds per real
    second, Clock.start real seconds from the window to the first frame) it can wait for a
    moment of game time."""

    def __init__(self, display, out, scene, frames, clock=None):
        self.profile = tempfile.mkdtemp(prefix="viza-pictures-")
        self.proc = subprocess.Popen(
            [VIZA, "--scene", scene, "--screenshot", out, "--frames", str(frames), "--profile",
             self.profile], env=display.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
            text=True)
        self.clock = clock
        self.opened = time.monotonic()
        if clock:
            display.run("xdotool", "search", "--sync", "--onlyvisible", "--name", ".")
            self.opened = time.monotonic()

    def game_seconds(self, s):
        """Real seconds that `s` seconds of game time take."""
        return s / self.clock.speed

    def at(self, s):
        """Waits until about `s` seconds of game time have passed."""
        due = self.opened + self.clock.start + self.game_seconds(s)
        time.sleep(max(0.0, due - time.monotonic()))

    def wait(self, s):
        time.sleep(self.game_seconds(s))

    def running(self):
        return self.proc.poll() is None

    def finish(self):
        out, _ = self.proc.communicate()
        shutil.rmtree(self.profile, ignore_errors=True)
        if self.proc.returncode != 0:
            sys.exit("viza failed (%d)" % self.proc.returncode)
        print("  " + out.strip())
        return time.monotonic() - self.opened


class Clock:
    """How fast this machine draws the school now: two runs of 60 and 360 frames."""

    def __init__(self, display):
        with tempfile.TemporaryDirectory() as d:
            short = Game(display, os.path.join(d, "t.png"), "MainScene", 60).finish()
            long = Game(display, os.path.join(d, "t.png"), "MainScene", 360).finish()
        self.speed = (300 / 60) / max(long - short, 0.1)
        self.start = max(0.0, short - 1 / self.speed)
        print("  %.0f frames a second (%.2f s of game time a second), %.1f s to start" %
              (60 * self.speed, self.speed, self.start))


def still(scene, frames):
    def take(display, out, clock):
        Game(display, out, scene, frames).finish()
    take.plays = False
    return take


def attack(display, out, clock):
    """The cosplay sword drawn and swung where she starts."""
    g = Game(display, out, "MainScene", 400, clock)
    g.at(1.5)
    display.click(DRAW_BUTTON)
    g.at(3.0)
    while g.running():
        display.key("space")
        g.wait(0.065)
    g.finish()


# A nerd's round comes down the corridor on the left of where the player starts, passing 1.3 m
# from her at about 23 s. She draws the sword and turns to the corridor while drawing and then
# swinging once (both hold her still, so the stick only turns her), and from 20 s she swings
# every 0.65 s of game time; the first blow stops the nerd and turns the player to her.
FIGHT_FRAMES = 1410


def fight(display, out, clock):
    g = Game(display, out, "MainScene", FIGHT_FRAMES, clock)
    g.at(1.5)
    display.click(DRAW_BUTTON)
    g.wait(0.03)
    display.down("a")
    g.at(2.0)
    display.key("space")
    g.at(2.6)
    display.up("a")
    g.at(20.0)
    while g.running():
        display.key("space")
        g.wait(0.65)
    g.finish()


# The teacher walks the hall at z = 17, marked red on the floor 4 m either side of her round,
# and notices a drawn weapon that comes within 4 m. The player draws the sword and runs up the
# corridor 3.5 m into the red floor; the teacher comes by, sees her, hurries over and catches
# her (at 9 s of game time, within 0.1 s wherever on the red floor she stopped).
def up_to_the_hall(display, g):
    g.at(1.5)
    display.click(DRAW_BUTTON)
    g.at(2.5)
    display.down("w")
    while g.running() and display.share(FEET, red) < 0.3:
        pass
    g.wait(0.7)
    display.up("w")


# 2 s into the first catch the teacher lectures her, hands on hips, and she bows.
CATCH_FRAMES = 660


def catch(display, out, clock):
    g = Game(display, out, "MainScene", CATCH_FRAMES, clock)
    up_to_the_hall(display, g)
    g.finish()


# After each catch she is back at the catch spot in the hall; she reads the message, closes it,
# draws again and waits for the teacher's next round (30 s). The fourth catch, at about 100 s,
# ends the game and stops game time: the last frames show the game-over panel.
GAME_OVER_FRAMES = 7800


def game_over(display, out, clock):
    g = Game(display, out, "MainScene", GAME_OVER_FRAMES, clock)
    up_to_the_hall(display, g)
    catches = 0
    while g.running() and catches < 4:
        time.sleep(0.25)
        if display.share(MESSAGE, dark) < 0.9:
            continue
        catches += 1
        print("  caught (%d)" % catches)
        if catches < 4:
            g.wait(0.5)  # a player reads it first
            display.click(WINDOW_CLOSE)
            g.wait(0.5)
            display.click(DRAW_BUTTON)
    g.finish()
    if catches < 4:
        sys.exit("the run ended after %d catches: run it again" % catches)


PICTURES = {
    "school": still("MainScene", 120),
    "main_menu": still("MainMenuScene", 240),
    "gallery": still("Gallery", 120),
    "attack": attack,
    "fight": fight,
    "catch": catch,
    "game_over": game_over,
}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("names", nargs="*", help="pictures to take: " + ", ".join(PICTURES))
    parser.add_argument("--out", default=os.path.join(ROOT, "docs"), help="folder (docs/)")
    args = parser.parse_args()
    names = args.names or list(PICTURES)
    for n in names:
        if n not in PICTURES:
            parser.error("no picture \"%s\" (%s)" % (n, ", ".join(PICTURES)))
    if not os.access(VIZA, os.X_OK):
        sys.exit("no %s: build the release preset first" % VIZA)
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            sys.exit("no %s: apt-get install xvfb xdotool imagemagick" % tool)
    os.makedirs(args.out, exist_ok=True)
    with Display() as display:
        clock = None
        for n in names:
            print(n)
            if getattr(PICTURES[n], "plays", True) and clock is None:
                clock = Clock(display)
            PICTURES[n](display, os.path.join(args.out, n + ".png"), clock)
    return 0


if __name__ == "__main__":
    sys.exit(main())
