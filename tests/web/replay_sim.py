#!/usr/bin/python3
"""plimwick-sim --replay built as WebAssembly, under node, gives exactly the
native verdict and output for the same file: games the native simulator
recorded, and the same files damaged the ways a forger or a bad line would
(score edited, a byte of the inputs changed, rules digest edited, cut short,
checksum broken). Both print the same bytes and end with the same status.

  replay_sim.py NATIVE_SIM WASM_SIM_JS DATA_DIR OUT_DIR"""
import os
import subprocess
import sys
import time
import zlib

HEADER = 78
SCORE_AT = 57
DIGEST_AT = 10


def with_crc(body):
    body = bytearray(body)
    body[-4:] = zlib.crc32(bytes(body[:-4])).to_bytes(4, "little")
    return bytes(body)


def edited_score(game):
    g = bytearray(game)
    score = int.from_bytes(g[SCORE_AT:SCORE_AT + 4], "little") + 100
    g[SCORE_AT:SCORE_AT + 4] = score.to_bytes(4, "little")
    return with_crc(g)


def input_changed(game):
    # A byte in the middle of the input stream: a run's directions or its
    # length, whichever it is.
    g = bytearray(game)
    stream = int.from_bytes(g[74:78], "little")
    g[HEADER + stream // 2] ^= 0x01
    return with_crc(g)


def other_rules(game):
    g = bytearray(game)
    g[DIGEST_AT] ^= 0x5A
    return with_crc(g)


VARIANTS = [
    ("as_recorded", lambda g: g, "reproduces\n"),
    ("score_edited", edited_score, "does not reproduce"),
    ("input_changed", input_changed, None),
    ("other_rules", other_rules, "rules version unknown"),
    ("cut_short", lambda g: g[: len(g) // 2], "damaged"),
    ("checksum_broken", lambda g: g[:-1] + bytes([g[-1] ^ 0xFF]), "damaged"),
]


def main():
    if len(sys.argv) != 5:
        print(__doc__)
        return 2
    native, wasm, data, out = sys.argv[1:5]
    if not os.path.isfile(wasm):
        print("no WebAssembly build at %s (scripts/web makes it)" % wasm)
        return 77
    os.makedirs(out, exist_ok=True)
    env = dict(os.environ, NODE_PATH="/usr/share/nodejs")
    failed = False
    for seed, difficulty in ((31, 3), (7, 1), (5, 2)):
        game_path = os.path.join(out, "game_%d_%d.plr" % (seed, difficulty))
        subprocess.run([native, "--plain", "--difficulty", str(difficulty), "--seed", str(seed), "--levels", "2",
                        "--record", game_path, "--data", data], check=True, stdout=subprocess.DEVNULL, timeout=300)
        with open(game_path, "rb") as f:
            game = f.read()
        if not game:
            print("FAIL seed %d difficulty %d: the simulator recorded nothing" % (seed, difficulty))
            failed = True
            continue
        for name, make, wanted in VARIANTS:
            path = os.path.join(out, "game_%d_%d_%s.plr" % (seed, difficulty, name))
            with open(path, "wb") as f:
                f.write(make(game))
            t0 = time.time()
            n = subprocess.run([native, "--replay", path], capture_output=True, timeout=300)
            t1 = time.time()
            w = subprocess.run(["node", "--no-experimental-fetch", wasm, "--replay", path], capture_output=True,
                               timeout=300, env=env)
            t2 = time.time()
            first = n.stdout.split(b"\n", 1)[0].decode(errors="replace")
            label = "seed %d difficulty %d %-18s" % (seed, difficulty, name)
            if not n.stdout:
                print("FAIL %s: the native run printed nothing" % label)
                failed = True
            elif n.stdout != w.stdout or n.returncode != w.returncode:
                print("FAIL %s: native %r (status %d), WebAssembly %r (status %d)"
                      % (label, n.stdout[:300], n.returncode, w.stdout[:300], w.returncode))
                failed = True
            elif wanted and not (n.stdout.decode(errors="replace") + "\n").startswith(wanted.rstrip("\n")):
                print("FAIL %s: the verdict is %r, not %r" % (label, first, wanted))
                failed = True
            else:
                print("same %s %-32s %5d bytes; native %.2f s, node %.2f s"
                      % (label, first[:32], len(n.stdout), t1 - t0, t2 - t1))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
