"""Frame access from Python: qx.Video against OpenCV's VideoCapture (CAP_PROP_POS_FRAMES) and
PyAV (seek to the key frame before, then decode to the wanted time), on the generated catalogue.
Prints, per file and reader, the exact frames out of 200 seeded random requests, the time per
random frame, and sequential reading of every frame against a plain PyAV decode loop."""

import random
import sys
import time

import av
import cv2
import qx
import qx_testmedia

REQUESTS = 200
SEED = 7


def qx_reader(path):
    v = qx.Video(path)
    len(v)  # the index is built here, once per file (later opens read the ".idx")
    return v.__getitem__, v.close


def opencv_reader(path):
    capture = cv2.VideoCapture(path)

    def read(n):
        capture.set(cv2.CAP_PROP_POS_FRAMES, n)
        ok, picture = capture.read()
        return picture if ok else None

    return read, capture.release


def pyav_reader(path):
    container = av.open(path)
    stream = container.streams.video[0]
    rate = float(stream.average_rate or stream.guessed_rate)
    start = stream.start_time or 0

    def read(n):
        # The usual recipe: the wanted frame's time from the nominal rate, a seek to the key frame
        # at or before it, then decoding until a frame reaches that time.
        target = start + int(round(n / rate / stream.time_base))
        try:
            container.seek(target, stream=stream, backward=True, any_frame=False)
            for frame in container.decode(stream):
                if frame.pts is not None and frame.pts + 0.5 / rate / stream.time_base >= target:
                    return frame.to_ndarray(format="bgr24")
        except av.error.FFmpegError:
            pass  # a stream PyAV cannot seek in: the frame is missed
        return None

    return read, container.close


READERS = [("qx", qx_reader), ("opencv", opencv_reader), ("pyav", pyav_reader)]


def random_access(make_reader, path, order):
    read, close = make_reader(path)
    exact = 0
    began = time.perf_counter()
    for n in order:
        picture = read(n)
        exact += picture is not None and qx_testmedia.frame_number(picture) == n
    elapsed = time.perf_counter() - began
    close()
    return exact, elapsed / len(order)


def sequential_qx(path):
    with qx.Video(path) as v:
        len(v)
        began = time.perf_counter()
        count = sum(1 for _ in v)
        return time.perf_counter() - began, count


def sequential_pyav(path):
    with av.open(path) as container:
        began = time.perf_counter()
        count = sum(1 for f in container.decode(video=0) if f.to_ndarray(format="bgr24") is not None)
        return time.perf_counter() - began, count


def main():
    names = sys.argv[1:] or [r["name"] for r in qx_testmedia.catalogue()]
    frames = {r["name"]: r["frames"] for r in qx_testmedia.catalogue()}
    print(f"{'file':28} {'reader':7} {'exact':>7} {'ms/frame':>9} {'ratio':>6}")
    for name in names:
        path = qx_testmedia.make(name)
        rng = random.Random(SEED)
        order = [rng.randrange(frames[name]) for _ in range(REQUESTS)]
        results = {label: random_access(make, path, order) for label, make in READERS}
        exact_peers = [results[p][1] for p in ("opencv", "pyav") if results[p][0] == REQUESTS]
        best = min(exact_peers) if exact_peers else None
        for label, (exact, per_frame) in results.items():
            ratio = f"{results['qx'][1] / best:6.2f}" if label == "qx" and best else ""
            print(f"{name:28} {label:7} {exact:3}/{REQUESTS} {per_frame * 1000:9.2f} {ratio}")
        ours, count = sequential_qx(path)
        plain, plain_count = sequential_pyav(path)
        print(f"{name:28} {'seq':7} {count:>3} vs {plain_count:<3} qx/pyav {ours / plain:5.2f}")


if __name__ == "__main__":
    main()
