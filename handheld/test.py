#!/usr/bin/env python3
"""The port for Linux handhelds, checked under emulation (make test-handheld):

    handheld/test.py BUILD_DIR        (as handheld/build.sh left it)

For aarch64 and armhf: the rules' tests, and every golden replay played by the port's own
binary from its game folder, under qemu with the port's libraries first on the library path
and SDL's dummy drivers; the picture in a virtual X display of each handheld screen size,
full screen by the largest whole scale; the launch script run by bash from the unpacked
zip unpacked as onto a file system that keeps no modes, with a stand-in control folder, the
game under qemu through a two-line wrapper, ended by EXIT and by SIGTERM; and the zip and the
port folder against the port's shape: the port manager's port.json, a cover of its own, the
licences, modes, and no run path in any program.
"""

import json
import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import time
import xml.etree.ElementTree as ET
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.abspath(sys.argv[1])
PORT = os.path.join(BUILD, "port", "skyscree")
GAME = os.path.join(PORT, "skyscree")
ZIP = os.path.join(BUILD, "skyscree.zip")
OUT = os.path.join(BUILD, "test")
# Where the sysroots and the port's libraries are (handheld/build.sh's SKYSCREE_HANDHELD_LIBS).
LIBS_ROOT = os.path.abspath(os.environ.get("SKYSCREE_HANDHELD_LIBS") or BUILD)
# Each architecture's emulator, on the core closest to today's handhelds' (Cortex-A35, A53,
# A55): a Cortex-A53, and a Cortex-A7 for 32-bit ARM.
ARCHES = {"aarch64": "qemu-aarch64 -cpu cortex-a53", "armhf": "qemu-arm -cpu cortex-a7"}
LIBS = ["libSDL-1.2.so.0", "libSDL_mixer-1.2.so.0", "libSDL_ttf-2.0.so.0", "libfreetype.so.6"]
# What a firmware gives: SDL2 and the C runtime.
FIRMWARE = {"libSDL2-2.0.so.0", "libc.so.6", "libm.so.6", "libpthread.so.0", "libdl.so.2",
            "librt.so.1", "ld-linux-aarch64.so.1", "ld-linux-armhf.so.3"}
# How long a step may take before it counts as failed: emulated, on a busy machine.
BOUND = 180

failures = []


def check(ok, what):
    print(("ok   " if ok else "FAIL ") + what, flush=True)
    if not ok:
        failures.append(what)
    return ok


def sysroot(arch):
    return os.path.join(LIBS_ROOT, arch, "sysroot")


def emulated(arch, program, *args):
    """The command that runs PROGRAM under qemu with the port's libraries first."""
    return [*ARCHES[arch].split(), "-L", sysroot(arch), "-E",
            "LD_LIBRARY_PATH=" + os.path.join(GAME, "libs." + arch), program, *args]


def dummy_env():
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    env.pop("DISPLAY", None)
    return env


# --- The rules' tests and the golden replays -------------------------------------------

def rules_tests(arch):
    game = os.path.join(BUILD, arch, "game")
    subprocess.run(["cmake", "--build", game, "-j", "6", "--target", "core_tests",
                    "rules_tests"], check=True, stdout=subprocess.DEVNULL)
    # The start values are those of a fresh process: those tests run in one of their own.
    for name, tests in (("core_tests", "-StartValues.*"), ("core_tests", "StartValues.*"),
                        ("rules_tests", "*")):
        run = subprocess.run(emulated(arch, os.path.join(game, "tests", name),
                                      "--gtest_filter=" + tests), capture_output=True, text=True)
        passed = re.search(r"\[  PASSED  \] (\d+) tests?", run.stdout)
        check(run.returncode == 0 and passed and "FAILED" not in run.stdout,
              f"{arch}: {name} {tests} ({passed.group(1) if passed else 'no'} tests passed)")
        if run.returncode != 0:
            print(run.stdout[-3000:], run.stderr[-2000:])


def golden_replays(arch):
    replays = os.path.join(ROOT, "tests", "replays")
    files = sorted(os.path.join(replays, f) for f in os.listdir(replays) if f.endswith(".rec"))
    files += sorted(os.path.join(replays, "v1", f) for f in os.listdir(os.path.join(replays, "v1"))
                    if f.endswith(".rec"))
    for replay in files:
        run = subprocess.run(emulated(arch, "./skyscree." + arch, "--replay", replay, "--fast"),
                             cwd=GAME, env=dummy_env(), capture_output=True, text=True)
        verdict = run.stdout.strip()
        matches = (run.returncode == 0 and verdict.startswith(f"replay {replay}: ")
                   and verdict.endswith(" frames, matches"))
        if not check(matches, f"{arch}: {os.path.relpath(replay, replays)}: "
                              f"{verdict or run.stderr.strip()}"):
            with open(os.path.join(replays, "rules-moved.txt")) as words:
                print(words.read(), end="")


# --- The picture in a virtual X display -------------------------------------------------

def picture(path, scale):
    """The raw RGB of a 640 x 480 screenshot (2x) of the game at SCALE, with its size."""
    w, h = 320 * scale, 240 * scale
    data = subprocess.run(["convert", path, "-sample", "50%", "-sample", f"{scale * 100}%",
                           "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    assert len(data) == w * h * 3
    return data, w, h


def screen(display, w, h):
    shot = subprocess.run(["import", "-display", display, "-window", "root", "-depth", "8",
                           "rgb:-"], capture_output=True).stdout
    return shot if len(shot) == w * h * 3 else None


def first_lit(data, w):
    """(x, y) of the first pixel that is not black, in reading order."""
    i = next((i for i in range(0, len(data), 3) if data[i:i + 3] != b"\0\0\0"), None)
    return None if i is None else ((i // 3) % w, (i // 3) // w)


def shows(shot, sw, sh, pic, pw, ph):
    """Whether the screen shows exactly PIC, centred to a pixel, and black elsewhere."""
    s, p = first_lit(shot, sw), first_lit(pic, pw)
    if s is None or p is None:
        return False
    ox, oy = s[0] - p[0], s[1] - p[1]
    if abs(ox - (sw - pw) / 2) > 1 or abs(oy - (sh - ph) / 2) > 1:
        return False
    if ox < 0 or oy < 0 or ox + pw > sw or oy + ph > sh:
        return False
    expected = bytearray(sw * sh * 3)
    for y in range(ph):
        at = ((oy + y) * sw + ox) * 3
        expected[at:at + pw * 3] = pic[y * pw * 3:(y + 1) * pw * 3]
    return shot == bytes(expected)


def wait_until(test, process=None):
    """Polls TEST until it holds; False when the bound passes or PROCESS ends first."""
    deadline = time.monotonic() + BOUND
    while time.monotonic() < deadline:
        if test():
            return True
        if process is not None and process.poll() is not None:
            return test()
        time.sleep(0.2)
    return False


class Display:
    """A virtual X display of a handheld's screen size."""

    def __init__(self, w, h):
        self.w, self.h = w, h
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0",
                                      f"{w}x{h}x24", "-nolisten", "tcp"], pass_fds=[write],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(read, 16)
            if not chunk:
                raise RuntimeError("Xvfb gave no display number")
            number += chunk
        os.close(read)
        self.name = ":" + number.decode().strip()

    def shot(self):
        return screen(self.name, self.w, self.h)

    def shows(self, pic):
        shot = self.shot()
        return shot is not None and shows(shot, self.w, self.h, *pic)

    def key(self, key):
        subprocess.run(["xdotool", "search", "--sync", "--name", "^SKYSCREE$", "windowfocus",
                        "--sync", "key", key], env=dict(os.environ, DISPLAY=self.name),
                       check=True, stdout=subprocess.DEVNULL)

    def close(self):
        self.xvfb.terminate()
        self.xvfb.wait()


def title(scale):
    return picture(os.path.join(ROOT, "docs", "screenshots", "title.png"), scale)


def whole_scale(arch, sizes):
    for (w, h), scale in sizes:
        display = Display(w, h)
        game = None
        try:
            env = dict(os.environ, DISPLAY=display.name, SDL_AUDIODRIVER="dummy",
                       SDL12COMPAT_WHOLE_SCALE="1")
            env.pop("SDL_VIDEODRIVER", None)
            recording = os.path.join(OUT, f"{arch}-{w}x{h}.rec")
            if os.path.exists(recording):
                os.remove(recording)  # the game never writes over a file
            log = open(os.path.join(OUT, f"{arch}-{w}x{h}.log"), "w+")
            game = subprocess.Popen(emulated(arch, "./skyscree." + arch, "--record", recording),
                                    cwd=GAME, env=env, stdout=log, stderr=log)
            pic = title(scale)
            shown = wait_until(lambda: display.shows(pic), game)
            log.seek(0)
            check(shown, f"{arch}: {w}x{h}: the title full screen at {scale}x, centred, the "
                  f"rest black {log.read().strip()}")
            game.send_signal(signal.SIGTERM)
            game.wait(BOUND)
            check(game.returncode == -signal.SIGTERM,
                  f"{arch}: {w}x{h}: SIGTERM ends the game by that signal "
                  f"(status {game.returncode})")
            replay = subprocess.run(emulated(arch, "./skyscree." + arch, "--replay", recording,
                                             "--fast"), cwd=GAME, env=dummy_env(),
                                    capture_output=True, text=True)
            check(replay.returncode == 0 and replay.stdout.strip().endswith(" matches"),
                  f"{arch}: {w}x{h}: the recording closed by SIGTERM replays: "
                  f"{replay.stdout.strip() or replay.stderr.strip()}")
        finally:
            if game is not None and game.poll() is None:
                game.kill()
                game.wait()
            display.close()


# --- The launch script ------------------------------------------------------------------

CONTROL = """# A stand-in for PortMaster's control.txt: what the launch script reads and calls.
directory="{roms}"
DEVICE_ARCH="{arch}"
ESUDO=""
CFW_NAME="standin"
GPTOKEYB="{out}/gptokeyb"
sdl_controllerconfig="03000000de2800000112000001000000,Stand-in pad,a:b0,b:b1,x:b2,y:b3,back:b4,start:b6,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,dpright:b14,leftx:a0,lefty:a1,platform:Linux,"
get_controls() {{ echo "get_controls" >>"{out}/calls"; }}
pm_platform_helper() {{ echo "pm_platform_helper $1" >>"{out}/calls"; }}
pm_finish() {{ echo "pm_finish $?" >>"{out}/calls"; }}
"""


def launch_script(arch):
    out = os.path.join(OUT, "launch-" + arch)
    shutil.rmtree(out, ignore_errors=True)
    roms, home = os.path.join(out, "roms"), os.path.join(out, "home")
    ports = os.path.join(roms, "ports")
    os.makedirs(ports)
    # Unpacked as onto a file system that keeps no modes (FAT, or the installer's own
    # unpacking): every file 644, whatever the zip says.
    with zipfile.ZipFile(ZIP) as z:
        for info in z.infolist():
            os.chmod(z.extract(info, ports), 0o644)
    # The game runs here under qemu: the binary moves out, a wrapper takes its place, with no
    # more modes than the binary had.
    gamedir = os.path.join(ports, "skyscree")
    real = os.path.join(out, "real", "skyscree." + arch)
    os.makedirs(os.path.dirname(real))
    os.rename(os.path.join(gamedir, "skyscree." + arch), real)
    os.chmod(real, 0o755)
    with open(os.path.join(gamedir, "skyscree." + arch), "w") as f:
        f.write(f'#!/bin/sh\nexec {ARCHES[arch]} -L {sysroot(arch)} {real} "$@"\n')
    os.chmod(os.path.join(gamedir, "skyscree." + arch), 0o644)
    control = os.path.join(home, ".local", "share", "PortMaster")
    os.makedirs(control)
    with open(os.path.join(control, "control.txt"), "w") as f:
        f.write(CONTROL.format(roms=roms, arch=arch, out=out))
    with open(os.path.join(control, "mod_standin.txt"), "w") as f:
        f.write(f'echo "mod_standin" >>"{out}/calls"\n')
    with open(os.path.join(out, "gptokeyb"), "w") as f:
        f.write(f'#!/bin/sh\necho "gptokeyb $*" >>"{out}/calls"\n')
    os.chmod(os.path.join(out, "gptokeyb"), 0o755)

    for ending in ("EXIT", "SIGTERM"):
        calls = os.path.join(out, "calls")
        if os.path.exists(calls):
            os.remove(calls)
        display = Display(640, 480)
        env = {k: v for k, v in os.environ.items()
               if k not in ("XDG_DATA_HOME", "SDL_VIDEODRIVER", "LD_LIBRARY_PATH")}
        env.update(HOME=home, DISPLAY=display.name, SDL_AUDIODRIVER="dummy")
        script = subprocess.Popen(["bash", os.path.join(ports, "Skyscree.sh")], env=env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            pic = title(2)
            check(wait_until(lambda: display.shows(pic), script),
                  f"{arch}: the launch script reaches the title at 2x on 640x480")
            if ending == "EXIT":
                before = display.shot()
                display.key("space")
                check(wait_until(lambda: display.shot() not in (None, before), script),
                      f"{arch}: A (space) leads from the title to the menu")
                before = display.shot()
                display.key("Down")
                check(wait_until(lambda: display.shot() not in (None, before), script),
                      f"{arch}: down moves to EXIT")
                display.key("space")
            else:
                pid = wait_for_game(real, script)
                check(pid is not None, f"{arch}: the game runs under the script")
                if pid is not None:
                    os.kill(pid, signal.SIGTERM)
            script.wait(BOUND)
            status = 0 if ending == "EXIT" else 128 + signal.SIGTERM
            expected = ["mod_standin", "get_controls", f"gptokeyb skyscree.{arch}",
                        f"pm_platform_helper /{roms}/ports/skyscree/skyscree.{arch}",
                        f"pm_finish {status}"]
            got = open(calls).read().split("\n")[:-1] if os.path.exists(calls) else []
            # The hotkey helper starts in the background: its line may come at any point.
            check(script.returncode == 0 and sorted(got) == sorted(expected)
                  and [c for c in got if not c.startswith("gptokeyb")] ==
                  [c for c in expected if not c.startswith("gptokeyb")],
                  f"{arch}: {ending} ends the game with status {status} and the script goes "
                  f"on to pm_finish (calls: {got})")
            check(os.path.exists(os.path.join(gamedir, "log.txt")),
                  f"{arch}: {ending}: log.txt written in the game folder")
        finally:
            if script.poll() is None:
                script.kill()
                script.wait()
            display.close()


def wait_for_game(real, script):
    """The process id of the emulated game, once it runs."""
    found = []

    def running():
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                cmdline = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")
            except OSError:
                continue
            if real.encode() in cmdline:
                found.append(int(pid))
                return True
        return False

    return found[0] if wait_until(running, script) else None


# --- The zip and the port folder against the port's shape -------------------------------

def png_size(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", data[16:24])


def elf_machine(data):
    """(class, machine, flags) of an ELF file, or None."""
    if data[:4] != b"\x7fELF":
        return None
    machine = struct.unpack("<H", data[18:20])[0]
    flags = struct.unpack("<I", data[36:40] if data[4] == 1 else data[48:52])[0]
    return data[4], machine, flags


def readelf(path, option):
    return subprocess.run(["readelf", option, "-W", path], capture_output=True, text=True,
                          check=True).stdout


def stated_floor():
    readme = open(os.path.join(ROOT, "README.md")).read()
    section = readme.split("## On a Linux handheld", 1)
    found = re.search(r"glibc floor is glibc (2\.\d+)", section[1]) if len(section) == 2 else None
    return tuple(int(n) for n in found.group(1).split(".")) if found else None


# The licences the port carries, as licenses/LICENSE.NAME.txt: the game's and those of the
# libraries and the font it ships.
LICENCES = ["skyscree", "sdl12-compat", "SDL_mixer", "SDL_ttf", "FreeType", "LiberationSans"]


def shape():
    port = sorted(os.listdir(PORT))
    check(port == sorted(["port.json", "README.md", "screenshot.png", "cover.png", "gameinfo.xml",
                          "Skyscree.sh", "skyscree"]), f"the port folder holds {port}")
    meta = json.load(open(os.path.join(PORT, "port.json")))
    attr = meta.get("attr", {})
    check(meta.get("version") == 4 and meta.get("name") == "skyscree.zip"
          and meta.get("items") == ["Skyscree.sh", "skyscree"], "port.json: version 4, name, items")
    check(all(isinstance(attr.get(k), str) and attr[k]
              for k in ("title", "desc", "desc_md", "inst", "inst_md", "min_glibc"))
          and isinstance(attr.get("genres"), list) and attr["genres"]
          and "image" in attr and "reqs" in attr and attr.get("rtr") is True
          and attr.get("runtime") == [] and attr.get("store") == []
          and attr.get("availability") == "full"
          and attr.get("arch") == ["aarch64", "armhf"], "port.json: attr's fields")
    porter = attr.get("porter")
    check(isinstance(porter, list) and porter and
          all(isinstance(p, str) and re.fullmatch(r"[A-Za-z0-9_.-]+", p) for p in porter),
          f"port.json: the porters are handles, one word each: {porter}")
    committed = subprocess.run(["git", "-C", ROOT, "ls-files", "-s", "handheld/Skyscree.sh"],
                               capture_output=True, text=True).stdout.split()
    mode = os.stat(os.path.join(PORT, "Skyscree.sh")).st_mode & 0o777
    check(committed[:1] == ["100644"] and mode == 0o644,
          f"Skyscree.sh committed and in the port folder with mode 644 ({committed[:1]}, {mode:o})")
    screenshot = open(os.path.join(PORT, "screenshot.png"), "rb").read()
    cover = open(os.path.join(PORT, "cover.png"), "rb").read()
    size = png_size(screenshot)
    check(size is not None and size[0] >= 640 and size[1] >= 480, f"screenshot.png is {size}")
    size = png_size(cover)
    check(size is not None and size[0] >= 640 and size[1] >= 480 and cover != screenshot,
          f"cover.png is {size}, a picture of its own")
    readme = open(os.path.join(PORT, "README.md")).read()
    check("| Button |" in readme and "Thanks" in readme, "README.md: controls table, thanks")
    info = ET.parse(os.path.join(PORT, "gameinfo.xml")).getroot()
    games = info.findall("game")
    fields = {e.tag: (e.text or "").strip() for e in games[0]} if len(games) == 1 else {}
    check(info.tag == "gameList" and len(games) == 1 and fields.get("path") == "./Skyscree.sh"
          and all(fields.get(k) for k in ("name", "desc", "releasedate", "developer",
                                          "publisher", "genre", "image")),
          f"gameinfo.xml: one game with its fields ({sorted(fields)})")
    lint = subprocess.run(["shellcheck", os.path.join(PORT, "Skyscree.sh")],
                          capture_output=True, text=True)
    check(lint.returncode == 0, "Skyscree.sh passes shellcheck " + lint.stdout[:2000])

    z = zipfile.ZipFile(ZIP)
    names = {i.filename: i for i in z.infolist()}
    tops = sorted({n.split("/")[0] for n in names})
    check(tops == meta.get("items"), f"the zip holds what port.json names: {tops}")
    # The game folder in the zip also holds port.json, gameinfo.xml and the cover, as the port
    # manager's own release does.
    beside = {f"skyscree/{f}": f for f in ("port.json", "gameinfo.xml", "cover.png")}
    on_disk = {os.path.relpath(os.path.join(d, f), PORT) for top in meta["items"]
               for d, _, fs in os.walk(os.path.join(PORT, top)) for f in fs} | {"Skyscree.sh"}
    check(set(names) == on_disk | set(beside)
          and all(z.read(n) == open(os.path.join(PORT, beside.get(n, n)), "rb").read()
                  for n in names), "the zip holds the port's items as built, and beside them "
          "port.json, gameinfo.xml and the cover in the game folder")
    licences = sorted(n for n in names if "licen" in n.lower() or "copying" in n.lower())
    check(licences == sorted(f"skyscree/licenses/LICENSE.{f}.txt" for f in LICENCES),
          f"the licences, one flat folder and nothing in data/: {licences}")
    data = sorted(f for f in os.listdir(os.path.join(BUILD, "aarch64", "game", "game", "data"))
                  if f not in (".stamp", "arial-LICENSE"))
    wanted = ["Skyscree.sh", "skyscree/skyscree.aarch64", "skyscree/skyscree.armhf",
              "skyscree/cover.png"] + [f"skyscree/data/{f}" for f in data] + \
        [f"skyscree/libs.{a}/{lib}" for a in ARCHES for lib in LIBS]
    missing = [n for n in wanted if n not in names]
    check(not missing, f"the zip holds every file of the shape (missing: {missing})")
    runnable = ["Skyscree.sh", "skyscree/skyscree.aarch64", "skyscree/skyscree.armhf"]
    check(all(n in names and (names[n].external_attr >> 16) & 0o111 for n in runnable),
          "the script and the binaries are executable in the zip")
    image = fields.get("image", "").removeprefix("./")
    size = png_size(z.read(image)) if image in names else None
    check(size is not None and size[0] >= 640 and size[1] >= 480,
          f"gameinfo.xml's image {image} is in the zip, {size}")

    floor = stated_floor()
    check(floor is not None, f"the README states the glibc floor: {floor}")
    highest = {}
    for n in sorted(names):
        body = z.read(n)
        elf = elf_machine(body)
        if elf is None:
            continue
        arch = "aarch64" if ".aarch64" in n else "armhf"
        right = elf[:2] == (2, 183) if arch == "aarch64" else (
            elf[:2] == (1, 40) and elf[2] & 0x400)  # ELFCLASS32, EM_ARM, hard float
        check(right, f"{n}: an ELF for {arch}")
        path = os.path.join(PORT, n)
        dynamic = readelf(path, "-d")
        check(not re.search(r"\((RUNPATH|RPATH)\)", dynamic), f"{n}: no run path")
        needed = re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", dynamic)
        own = set(os.listdir(os.path.join(GAME, "libs." + arch)))
        stray = [lib for lib in needed if lib not in own and lib not in FIRMWARE]
        check(not stray, f"{n}: needs only its libs.{arch} and the firmware's ({stray or needed})")
        versions = re.findall(r"Name: (GLIBC|GLIBCXX|CXXABI|GCC)_([0-9.]+)", readelf(path, "-V"))
        cxx = [f"{k}_{v}" for k, v in versions if k in ("GLIBCXX", "CXXABI")]
        glibc = [tuple(int(x) for x in v.split(".")) for k, v in versions if k == "GLIBC"]
        top = max(glibc, default=(0, 0))
        highest[arch] = max(highest.get(arch, (0, 0)), top)
        check(not cxx and (floor is None or top <= floor),
              f"{n}: glibc {'.'.join(map(str, top))} at most, no libstdc++ ({cxx})")
    print("highest glibc symbol versions needed: " +
          ", ".join(f"{a} {'.'.join(map(str, v))}" for a, v in sorted(highest.items())))
    measured = ".".join(map(str, max(highest.values(), default=(0, 0))))
    check(attr.get("min_glibc") == measured,
          f"port.json's min_glibc {attr.get('min_glibc')} is the measured floor, {measured}")


def main():
    start = time.monotonic()
    os.makedirs(OUT, exist_ok=True)
    shape()
    for arch in ARCHES:
        rules_tests(arch)
        golden_replays(arch)
    whole_scale("aarch64", [((640, 480), 2), ((720, 720), 2), ((1280, 720), 3),
                            ((480, 320), 1)])
    whole_scale("armhf", [((640, 480), 2)])
    for place in ("/opt/system/Tools/PortMaster", "/opt/tools/PortMaster"):
        if os.path.isdir(place):
            check(False, f"{place} exists here: the launch script would take it")
            break
    else:
        for arch in ARCHES:
            launch_script(arch)
    print(f"handheld tests: {len(failures)} failed, in {time.monotonic() - start:.0f} s")
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
