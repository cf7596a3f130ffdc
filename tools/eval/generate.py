#!/usr/bin/python3
"""Generates synthetic songs with ground truth into the cache and prints their folders.

Seeds pick the split (see the README): 1-999 test, 1000-9999 validation, 10000 and up train.
"""

import argparse
import os
import sys
from concurrent.futures import ProcessPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import live  # noqa: E402
import realistic  # noqa: E402
import songgen  # noqa: E402


def seed_list(text):
    """"1-30,40,50-52" -> [1..30, 40, 50, 51, 52]"""
    seeds = []
    for part in text.split(","):
        low, _, high = part.partition("-")
        seeds.extend(range(int(low), int(high or low) + 1))
    return seeds


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--seeds", type=seed_list, required=True, help='e.g. "1-30" or "1,5,9"')
    parser.add_argument("--stems", action="store_true", help="also render bass, drums, vocal, other")
    parser.add_argument("--min-seconds", type=float, default=60.0)
    parser.add_argument("--max-seconds", type=float, default=180.0)
    parser.add_argument("--realistic", action="store_true",
                        help="render as records sound (styles, several sound fonts, recorded "
                        "drum kits, amps, mastering) into a cache of their own")
    parser.add_argument("--live", action="store_true",
                        help="the realistic renders played and produced as records by people "
                        "are (off the grid, drifting, loud, sparse), into a cache of their own")
    parser.add_argument("--no-test", action="store_true",
                        help="refuse test-split seeds (for anything that trains or tunes)")
    parser.add_argument("-j", "--jobs", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    args = parser.parse_args()
    if args.min_seconds <= 0 or args.max_seconds < args.min_seconds:
        parser.error("need 0 < --min-seconds <= --max-seconds")
    if args.no_test and any(songgen.split_of(s) == "test" for s in args.seeds):
        parser.error("seeds of the test split (1-999) are not for training or tuning")

    def submit(pool, seed):
        module = live if args.live else realistic if args.realistic else songgen
        return pool.submit(module.cached_song, seed, args.stems, args.min_seconds,
                           args.max_seconds)

    with ProcessPoolExecutor(max_workers=args.jobs) as pool:
        for future in [submit(pool, seed) for seed in args.seeds]:
            print(future.result(), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
